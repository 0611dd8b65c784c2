// Names of parameterised cases, made from the descriptions the case tables carry.
#pragma once

#include <gtest/gtest.h>

#include <string>

// `text` with everything but letters and digits turned to '_', as GoogleTest wants its names.
std::string CaseName(const std::string& text);

// For INSTANTIATE_TEST_SUITE_P: names each case by its `name` field.
struct CaseNameByField {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return CaseName(info.param.name);
  }
};
