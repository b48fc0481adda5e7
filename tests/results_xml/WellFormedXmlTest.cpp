// The well-formedness check of the challenge file against a real XML parser (Qt's
// stream reader): both agree on every document of the table, and every file that the
// challenge document writes parses.
#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include "platform/Files.h"
#include "results/ChallengeXml.h"
#include "results/WellFormedXml.h"
#include "tests/support/TestSupport.h"

namespace {

// The loop also ends on an error, because atEnd() is true once the reader has failed. Text that
// stops early, the empty text included, counts as an error.
bool ParsesAsXml(const std::string& text) {
  QXmlStreamReader reader(QByteArray::fromStdString(text));
  while (!reader.atEnd()) reader.readNext();
  return !reader.hasError();
}

TEST(WellFormedXml, AgreesWithARealParser) {
  const std::string entry =
      "<benchmark version=\"1.0.0\" compiler=\"GCC12\" MM=\"a&amp;b\">\r\n<cpu type=\"0\">x</cpu>\r\n"
      "<result name=\"&quot;q&quot; &#60;&#x3e;\" time=\"t\" mticks=\"1\" mem=\"2\" />\r\n</benchmark>\r\n";
  const std::string good = "<mmchallenge>\r\n<devazez>\r\n<benchmarks>\r\n" + entry + "</benchmarks>\r\n</devazez>\r\n</mmchallenge>\r\n";
  // The first four documents are well-formed, the others are not. Cutting 8 characters ends the
  // last closing tag after "mmchal". The document with a NUL passes its length, 3 + 1 + 4 = 8,
  // since a plain literal would end at the NUL.
  const std::vector<std::string> documents = {
      good,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c -->\n<a><![CDATA[<&]]></a>\n<?pi x?>\n",
      "<a b='1' c=\"2\"/>",
      "<a>\xc3\xa9\xe2\x82\xac</a>",
      good.substr(0, good.size() - 8),
      good.substr(0, 40),
      good.substr(0, good.size() / 2),
      "",
      "text",
      "<a></b>",
      "<a><b></a></b>",
      "<a/><b/>",
      "<a b=1/>",
      "<a b=\"1\" b=\"2\"/>",
      "<a b=\"<\"/>",
      "<a>&</a>",
      "<a>&nbsp;</a>",
      "<a>]]></a>",
      "<a><!-- x -- y --></a>",
      std::string("<a>\0</a>", 8),
      "<a>\x01</a>",
      "<a>\xff</a>",
      "<a>\xc3</a>",
      "<a",
      "<a b=\"1\"",
      "<a><![CDATA[x</a>",
      "<a><!-- x</a>",
      "<1a/>",
  };
  // An empty reason means well-formed, so only the two verdicts are compared, not the wording.
  for (const std::string& text : documents)
    EXPECT_EQ(WhyNotWellFormedXml(text).empty(), ParsesAsXml(text))
        << text.substr(0, 120) << " -> " << WhyNotWellFormedXml(text);
}

// Well-formed, but an entity declaration could make the file say more than it holds.
TEST(WellFormedXml, ADocumentTypeDeclarationIsRefused) {
  // Qt's reader accepts this document, so it can't stand in the table above, where both have to
  // agree.
  EXPECT_EQ(WhyNotWellFormedXml("<!DOCTYPE a><a/>"), "line 1: a document type declaration");
}

TEST(WellFormedXml, EveryChallengeFileWrittenParses) {
  TScratchFolder folder{true};
  TResultsList results(folder.File("results.csv"));
  // The fourth text is an element already, its ampersand escaped, while the third and the last are
  // raw text with characters that XML reserves.
  const TBuildDescription build{"1.2.3", "GCC12", "mm <&> \"'", "<cpu type=\"1\">Test &amp; CPU</cpu>", "OS & <1>"};
  // The second pass starts from the files of the first, so text escaped once is read and written
  // again.
  for (int run = 0; run < 2; ++run) {
    TChallengeXml xml([&] { return build; });
    xml.LoadChallengeXml();
    xml.AddValidationEntry();
    xml.UpdateValidationResults(true, "Validate1;<&>;", false, "");
    xml.AddBenchmarkEntry();
    results.AddResultRow("Tom & \"Jerry\" <1> ' ]]>", build.MM, "20260102 03:04:05.006", 1, 2, "T");
    xml.UpdateBenchmarkResults(results);
    for (const char* name : {ChallengeXmlFileName, ChallengeXmlBackupName})
      EXPECT_TRUE(ParsesAsXml(ReadWholeFile(name))) << name << ":\n" << ReadWholeFile(name);
  }
}

}  // namespace
