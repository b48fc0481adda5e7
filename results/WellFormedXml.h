// Whether a text is a well-formed XML document: UTF-8, one root element, tags that
// nest and close, quoted and unique attributes, only the predefined and numeric
// character references, comments, processing instructions and CDATA sections; a
// document type declaration is refused. Checked before the challenge file is
// changed, so that a damaged file is refused rather than added to.
#pragma once
#include <string>

// Empty for a well-formed document; otherwise "line N: reason".
std::string WhyNotWellFormedXml(const std::string& text);
