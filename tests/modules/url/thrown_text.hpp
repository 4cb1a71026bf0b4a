// The message a CCurl call refuses with, for comparing against exact texts.
#pragma once

#include "curl_client.hpp"

#include <functional>
#include <string>

inline std::string ThrownText(const std::function<void()> &f) {
  try {
    f();
  } catch (const CCurlException &e) {
    return e.Message();
  }
  return "<nothing thrown>";
}
