/*
 * Turns a run record into the trailing text fields of its results line, each put at its TRowField
 * index, with unknown figures left as empty strings.
 */
#include "results/RowFields.h"

std::vector<std::string> RowFieldsOfRecord(const TRunRecord& record) {
  std::vector<std::string> fields(RowFieldCount);
  fields[rfPeakKind] = PeakKindsText(record.PeakKinds);
  if (record.Cost.Known) {
    const TResourceUsage& u = record.Cost.Usage;
    fields[rfResidentAtEndKB] = std::to_string(record.Cost.ResidentAtEndKB);
    fields[rfUserTimeUs] = std::to_string(u.UserUs);
    fields[rfSystemTimeUs] = std::to_string(u.SystemUs);
    fields[rfMinorFaults] = std::to_string(u.MinorFaults);
    fields[rfMajorFaults] = std::to_string(u.MajorFaults);
    fields[rfVoluntarySwitches] = std::to_string(u.VoluntarySwitches);
    fields[rfInvoluntarySwitches] = std::to_string(u.InvoluntarySwitches);
    // A figure that was not sampled must stay empty; a 0 would count as a measured value in the
    // medians.
    if (record.Cost.IdleSampled) fields[rfResidentAfterIdleKB] = std::to_string(record.Cost.ResidentAfterIdleKB);
  }
  if (record.LongRun) {
    const TLongRunFigures& f = *record.LongRun;
    if (f.ResidentSlopeKBPerMinute) fields[rfResidentSlope] = SlopeText(*f.ResidentSlopeKBPerMinute);
    if (f.FinalToMedianResident) fields[rfFinalToMedianResident] = RatioText(*f.FinalToMedianResident);
    // Written for every long run, so the trimming below stops here at the latest and empty fields
    // before it keep their places.
    fields[rfLiveAtEndKB] = std::to_string(f.LiveAtEndKB);
    if (f.LivePeakKB) fields[rfLivePeakKB] = std::to_string(*f.LivePeakKB);
  }
  while (!fields.empty() && fields.back().empty()) fields.pop_back();
  return fields;
}
