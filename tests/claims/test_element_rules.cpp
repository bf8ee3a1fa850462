#include <gtest/gtest.h>

#include "claims/ClaimElementRules.h"

using namespace ClaimElementRules;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

TEST(ElementRules, Sbr09ClaimFilingIndicatorByInsuranceType) {
  struct Case {
    const char* type;
    const char* professional;
    const char* institutional;
  };
  const Case cases[] = {
      {"Medicare", "MB", "MB"},          {"Medicare Part A", "MA", "MA"}, {"Medicaid", "MC", "MC"},
      {"Blue Cross/Shield", "BL", "BL"}, {"Champus", "CH", "CH"},         {"Worker's Comp", "WC", "WC"},
      {"HMO", "HM", "CI"},               {"PPO", "12", "CI"},             {"Other non-federal", "11", "CI"},
      {"medicare", "CI", "CI"},          {"", "CI", "CI"},                {"Commercial", "CI", "CI"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetSBR09(c.type), c.professional) << c.type;
    EXPECT_EQ(GetSBR09(c.type, ClaimForm::Institutional), c.institutional) << c.type;
  }
}

TEST(ElementRules, OtherPayersSbrInLoop2320) {
  struct Case {
    const char* type;
    const char* professional;
    const char* institutional;
  };
  // The two forms read the military programs the other way round.
  const Case filing[] = {
      {"Medicaid", "MC", "MC"},        {"Medicare", "MB", "MB"},        {"Blue Cross/Shield", "BL", "BL"},
      {"Champus", "CH", "CI"},         {"Tricare/Champus", "CI", "CH"}, {"ChampsVA", "VA", "VA"},
      {"HMO", "16", "16"},             {"PPO", "12", "12"},             {"Other non-federal", "11", "CI"},
      {"Medicare Part A", "MA", "MA"}, {"Worker's Comp", "WC", "WC"},   {"Commercial", "CI", "CI"},
      {"", "CI", "CI"},
  };
  for (const Case& c : filing) {
    EXPECT_EQ(GetOtherPayerSBR09(c.type, ClaimForm::Professional), c.professional) << c.type;
    EXPECT_EQ(GetOtherPayerSBR09(c.type, ClaimForm::Institutional), c.institutional) << c.type;
  }
  const Case relationship[] = {{"18", "18", "G8"},  {"01", "01", "G8"},     {"19", "19", "G8"},
                               {"21", "G8", "G8"},  {"Self", "G8", "18"},   {"Spouse", "G8", "01"},
                               {"Child", "G8", "19"}, {"Other", "G8", "G8"}, {"", "G8", "G8"}};
  for (const Case& c : relationship) {
    EXPECT_EQ(GetOtherPayerSBR02(c.type, ClaimForm::Professional), c.professional) << c.type;
    EXPECT_EQ(GetOtherPayerSBR02(c.type, ClaimForm::Institutional), c.institutional) << c.type;
  }
  EXPECT_EQ(GetOtherPayerSBR03("None"), "");
  EXPECT_EQ(GetOtherPayerSBR03("G77"), "G77");
}

TEST(ElementRules, Sbr03GroupNumberWithPlanCodesForSomePayers) {
  struct Case {
    const char* group;
    const char* payer;
    const char* plan;
    bool epsdt;
    const char* professional;
    const char* institutional;
  };
  const Case cases[] = {
      {"G123", "86916", "CA1", false, "G123", "G123"},
      {"none", "12345", "CA1", false, "", ""},
      {"None", "86916", "CA1", false, "CA1", "CA1"},
      {"", "86916", "CA1", false, "CA1", "CA1"},
      {"", "86916", "XYZ", true, "EP1", "EP1"},
      {"", "86916", "XYZ", false, "", ""},
      {"", "48145", "CA1", false, "CA1", ""},
      {"", "48145", "XYZ", true, "EP1", ""},
      {"", "12345", "CA1", true, "", ""},
      // The payer test finds the id anywhere in the list; the plan must be a whole code.
      {"", "8691", "WC1", false, "WC1", "WC1"},
      {"", "86916", "CA", false, "", ""},
      {"", "", "CA1", true, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetSBR03(c.group, c.payer, c.plan, c.epsdt), c.professional) << c.group << "/" << c.payer << "/" << c.plan;
    EXPECT_EQ(GetSBR03(c.group, c.payer, c.plan, c.epsdt, ClaimForm::Institutional), c.institutional)
        << c.group << "/" << c.payer << "/" << c.plan;
  }
}

TEST(ElementRules, Sbr05AndTheClaimIndicators) {
  for (const char* kept : {"12", "13", "14", "15", "16", "41", "42", "43", "47"}) EXPECT_EQ(GetSBR05(kept), kept);
  for (const char* other : {"99", "", "1", "4", "2;1"}) EXPECT_EQ(GetSBR05(other), "12") << other;

  EXPECT_EQ(GetCLM06(true), "Y");
  EXPECT_EQ(GetCLM06(false), "N");
  EXPECT_EQ(GetCLM07(true), "A");
  EXPECT_EQ(GetCLM07(false), "C");
  EXPECT_EQ(GetCLM08(true), "Y");
  EXPECT_EQ(GetCLM08(false), "N");
  EXPECT_EQ(GetCLM09(true), "Y");
  EXPECT_EQ(GetCLM09(false), "I");

  struct Cause {
    const char* accident;
    bool employment;
    const char* expected;
  };
  const Cause causes[] = {{"Yes", false, "OA"}, {"Yes", true, "EM"}, {"Auto", false, "AA"}, {"Auto", true, "AA"},
                          {"No", true, ""},     {"yes", false, ""},  {"", true, ""}};
  for (const Cause& c : causes) EXPECT_EQ(GetCLM11(c.accident, c.employment), c.expected) << c.accident;

  for (const char* code : {"02", "03", "05", "09"}) EXPECT_EQ(GetCLM12(code), code);
  for (const char* code : {"01", "2", "", "2;0"}) EXPECT_EQ(GetCLM12(code), "") << code;
}
