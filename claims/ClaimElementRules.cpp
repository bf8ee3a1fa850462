#include "claims/ClaimElementRules.h"

namespace ClaimElementRules {
namespace {

bool inList(const QString& value, const QString& list) {
  return list.contains(QLatin1Char(';') + value + QLatin1Char(';'));
}

}  // namespace

QString GetSBR09(const QString& t, ClaimForm form) {
  if (t == QLatin1String("Medicare")) return QStringLiteral("MB");
  if (t == QLatin1String("Medicare Part A")) return QStringLiteral("MA");
  if (t == QLatin1String("Medicaid")) return QStringLiteral("MC");
  if (t == QLatin1String("Blue Cross/Shield")) return QStringLiteral("BL");
  if (t == QLatin1String("Champus")) return QStringLiteral("CH");
  if (t == QLatin1String("Worker's Comp")) return QStringLiteral("WC");
  if (form == ClaimForm::Professional) {
    if (t == QLatin1String("HMO")) return QStringLiteral("HM");
    if (t == QLatin1String("PPO")) return QStringLiteral("12");
    if (t == QLatin1String("Other non-federal")) return QStringLiteral("11");
  }
  return QStringLiteral("CI");
}

QString GetSBR03(const QString& groupNumber, const QString& payerId, const QString& planName, bool epsdt,
                 ClaimForm form) {
  QString group = groupNumber;
  if (group.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0) group.clear();
  // These payers want the plan code where the policy has no group number.
  // The payer-id test is a plain occurrence in the list text, as the payers'
  // lists were always matched.
  const QString payers = form == ClaimForm::Professional
                             ? QStringLiteral(";66917;86916;SHP11;80314;47195;38692;26375;26374;TXCSM;48145;")
                             : QStringLiteral(";66917;86916;SHP11;80314;47195;38692;26375;26374;TXCSM;");
  if (group.isEmpty() && !payerId.isEmpty() && payers.contains(payerId)) {
    if (inList(planName, QStringLiteral(";CSN;CA1;CCP;DE1;DM2;DM3;EC1;EP1;FP3;HA1;IM1;MA1;MA2;TB1;WC1;")))
      return planName;
    if (epsdt) return QStringLiteral("EP1");
    return QString();
  }
  return group;
}

QString GetSBR05(const QString& code) {
  if (!code.isEmpty() && inList(code, QStringLiteral(";12;13;14;15;16;41;42;43;47;"))) return code;
  return QStringLiteral("12");
}

QString GetOtherPayerSBR09(const QString& t, ClaimForm form) {
  const bool professional = form == ClaimForm::Professional;
  if (t == QLatin1String("Medicaid")) return QStringLiteral("MC");
  if (t == QLatin1String("Medicare")) return QStringLiteral("MB");
  // A hospital's Medicare and a workers' compensation carrier are the same
  // payers in this loop as in the subscriber's; reported as commercial
  // insurance they would mislead the second payer about who paid first.
  if (t == QLatin1String("Medicare Part A")) return QStringLiteral("MA");
  if (t == QLatin1String("Worker's Comp")) return QStringLiteral("WC");
  if (t == QLatin1String("Blue Cross/Shield")) return QStringLiteral("BL");
  if (t == QLatin1String("Champus")) return professional ? QStringLiteral("CH") : QStringLiteral("CI");
  if (t == QLatin1String("Tricare/Champus")) return professional ? QStringLiteral("CI") : QStringLiteral("CH");
  if (t == QLatin1String("ChampsVA")) return QStringLiteral("VA");
  if (t == QLatin1String("HMO")) return QStringLiteral("16");
  if (t == QLatin1String("PPO")) return QStringLiteral("12");
  if (t == QLatin1String("Other non-federal")) return professional ? QStringLiteral("11") : QStringLiteral("CI");
  return QStringLiteral("CI");
}

QString GetOtherPayerSBR02(const QString& relationship, ClaimForm form) {
  if (form == ClaimForm::Professional) {
    if (relationship == QLatin1String("18") || relationship == QLatin1String("01") ||
        relationship == QLatin1String("19"))
      return relationship;
    return QStringLiteral("G8");
  }
  if (relationship == QLatin1String("Self")) return QStringLiteral("18");
  if (relationship == QLatin1String("Spouse")) return QStringLiteral("01");
  if (relationship == QLatin1String("Child")) return QStringLiteral("19");
  return QStringLiteral("G8");
}

QString GetOtherPayerSBR03(const QString& groupNumber) {
  return groupNumber.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0 ? QString() : groupNumber;
}

QString GetCLM06(bool providerSignatureOnFile) { return providerSignatureOnFile ? QStringLiteral("Y") : QStringLiteral("N"); }
QString GetCLM07(bool acceptAssignment) { return acceptAssignment ? QStringLiteral("A") : QStringLiteral("C"); }
QString GetCLM08(bool acceptAssignment) { return acceptAssignment ? QStringLiteral("Y") : QStringLiteral("N"); }
QString GetCLM09(bool patientSignatureOnFile) { return patientSignatureOnFile ? QStringLiteral("Y") : QStringLiteral("I"); }

QString GetCLM11(const QString& relatedToAccident, bool relatedToEmployment) {
  if (relatedToAccident == QLatin1String("Yes")) return relatedToEmployment ? QStringLiteral("EM") : QStringLiteral("OA");
  if (relatedToAccident == QLatin1String("Auto")) return QStringLiteral("AA");
  return QString();
}

QString GetCLM12(const QString& specialProgramCode) {
  if (!specialProgramCode.isEmpty() && inList(specialProgramCode, QStringLiteral(";02;03;05;09;")))
    return specialProgramCode;
  return QString();
}

}  // namespace ClaimElementRules
