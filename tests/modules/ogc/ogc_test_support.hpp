// Helpers of the request-base tests: recorded status texts, the text of a
// thrown client exception, and a small SAX handler over the handler base.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ogc_base.hpp"

namespace ogctest {

inline std::vector<std::string> &Statuses() {
  static std::vector<std::string> v;
  return v;
}

// A status function that records each text and continues.
inline int RecordStatus(const char *, uint32_t, const char *text, const CurlProgress *) {
  Statuses().push_back(text ? text : "");
  return 1;
}

// The message of the CCurlException the call throws ("" and a failure when
// it throws none).
template <class F> std::string ThrownText(F &&f) {
  try {
    f();
  } catch (const CCurlException &e) {
    return e.Message();
  }
  ADD_FAILURE() << "no exception";
  return "";
}

inline size_t Count(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) n++;
  return n;
}

// Records element names and the text of each "layer"; puts the text of
// exception reports where the request base looks for it.
class Recorder : public COgcWcsSaxHelper {
 public:
  using COgcWcsSaxHelper::COgcWcsSaxHelper;
  void startElement(const XMLCh *, const XMLCh *localname, const XMLCh *,
                    const xercesc::Attributes &attrs) override {
    std::string name = jixogc::Utf8(localname);
    elements.push_back(name);
    if (name == throwAt) {
      if (throwOther) throw std::runtime_error("other");
      throw CCurlException("Error: thrown by the handler");
    }
    if (name == "layer") {
      ReadAttribute(attrs, "CODE", code);
      texts.emplace_back();
      element = 3;
    } else if (name == "ServiceException") {
      ReadAttribute(attrs, "code", code);
      element = 1;
    } else if (name == "ExceptionText") {
      element = 2;
    }
  }
  void characters(const XMLCh *chars, const XMLSize_t length) override {
    std::string text = jixogc::Utf8(chars, length);
    if (element == 3) texts.back() += text;
    if (element == 1) AppendText(request->serviceExceptionText, text);
    if (element == 2) AppendText(request->exceptionReportText, text);
  }
  void endElement(const XMLCh *, const XMLCh *, const XMLCh *) override { element = 0; }

  std::vector<std::string> elements, texts;
  std::string code;
  std::string throwAt;
  bool throwOther = false;
};

}  // namespace ogctest
