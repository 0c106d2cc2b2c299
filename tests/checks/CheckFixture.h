// What the check tests share: a run model as fCheck leaves it for a check
// routine, and Test elements written inline.
#pragma once

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

#include "checks/CheckRun.h"

namespace korvane::testkit {

class CheckFixture : public ::testing::Test {
 protected:
  CheckFixture() {
    form.LimitYellow = 10;
    form.LimitRed = 20;
    form.PreTestPassed = true;
    form.ForceGreen = false;
  }

  // The Test element of an inline document (texts are the agent's single bytes).
  pugi::xml_node Parse(const std::string& xml) {
    const pugi::xml_parse_result r =
        doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    EXPECT_TRUE(r) << r.description() << " in " << xml;
    return doc.child("Test");
  }

  TCheckRun form;
  pugi::xml_document doc;
};

}  // namespace korvane::testkit
