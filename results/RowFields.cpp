#include "results/RowFields.h"

std::vector<std::string> RowFieldsOfRecord(const TRunRecord& record) {
  std::vector<std::string> fields(RowFieldCount);
  fields[rfPeakKind] = PeakKindsText(record.PeakKinds);
  while (!fields.empty() && fields.back().empty()) fields.pop_back();
  return fields;
}
