#include "model/SettingsRegistry.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>

#include "model/Numbers.h"

namespace strandix {

namespace {

using S = LoggerSettings;
using F = ValueForm;
using Stage = SendStage;

template <typename T>
constexpr SettingField Field(std::string_view jsonName, T S::*member, const char* onNew = nullptr,
                             const char* onRetrieve = nullptr) {
  return {jsonName, member, onNew, onRetrieve};
}

// A field both a new configuration and a retrieve start from the same value.
template <typename T>
constexpr SettingField Reset(std::string_view jsonName, T S::*member, const char* value) {
  return {jsonName, member, value, value};
}

constexpr std::array<Setting, 59> kSettings{{
    {.keyword = "SN", .form = F::SerialNumber, .fields = {Reset("serialNumber", &S::serialNumber, "")},
     .searchRank = 1, .page = "System", .caption = "SN"},
    {.keyword = "Version", .form = F::WholeLine, .fields = {Field("firmware", &S::firmware)},
     .searchRank = 32, .page = "System", .caption = "Firmware"},
    {.keyword = "Name", .fields = {Reset("name", &S::name, "")}, .fileLine = 1,
     .sendStage = Stage::BeforeTables, .sendOrder = 1, .searchRank = 3, .page = "System", .caption = "Name"},
    {.keyword = "MeasInterval", .form = F::Integer, .fields = {Reset("measInterval", &S::measInterval, "0")},
     .units = " sec", .fileLine = 2, .sendStage = Stage::BeforeTables, .sendOrder = 2, .progress = 3,
     .searchRank = 4, .page = "System", .caption = "MeasInterval"},
    {.keyword = "MeasDelay", .form = F::Byte, .fields = {Reset("measDelay", &S::measDelay, "0")},
     .units = " sec", .fileLine = 3, .sendStage = Stage::BeforeTables, .sendOrder = 3, .progress = 4,
     .searchRank = 5, .page = "System", .caption = "MeasDelay"},
    {.keyword = "LogInterval", .form = F::Integer, .fields = {Reset("logInterval", &S::logInterval, "0")},
     .units = " sec", .fileLine = 4, .sendStage = Stage::BeforeTables, .sendOrder = 5, .progress = 6,
     .searchRank = 6, .page = "System", .caption = "LogInterval"},
    {.keyword = "RepInterval", .form = F::Integer, .fields = {Reset("repInterval", &S::repInterval, "0")},
     .units = " sec", .fileLine = 5, .sendStage = Stage::BeforeTables, .sendOrder = 4, .progress = 5,
     .searchRank = 7, .page = "System", .caption = "RepInterval"},
    {.keyword = "Vref", .form = F::Decimal3, .fields = {Field("vref", &S::vref, "2500", "0")},
     .units = " mV", .fileLine = 6, .searchRank = 8, .page = "System", .caption = "Vref"},
    {.keyword = "Serial1", .fields = {Reset("serial1", &S::serial1, "115200")}, .units = " bps",
     .fileLine = 7, .sendStage = Stage::BeforeTables, .sendOrder = 6, .progress = 6, .searchRank = 9,
     .page = "System", .caption = "Serial1"},
    {.keyword = "Serial2", .fields = {Reset("serial2", &S::serial2, "115200")}, .units = " bps",
     .fileLine = 8, .sendStage = Stage::Rate, .sendOrder = 50, .searchRank = 10, .page = "System",
     .caption = "Serial2"},
    {.keyword = "DataFormat", .form = F::Coded, .fields = {Reset("dataFormat", &S::dataFormat, "Default")},
     .codes = kDataFormatCodes, .fileLine = 9, .sendStage = Stage::BeforeTables, .sendOrder = 7,
     .progress = 7, .searchRank = 11, .page = "System", .caption = "DataFormat"},
    {.keyword = "RS485", .form = F::Flag, .fields = {Reset("rs485", &S::rs485, "0")}, .fileLine = 11,
     .sendStage = Stage::BeforeTables, .sendOrder = 9, .progress = 8, .searchRank = 14, .page = "System",
     .caption = "RS485"},
    {.keyword = "RS485Address", .fields = {Field("rs485Address", &S::rs485Address, "")}, .fileLine = 10,
     .sendStage = Stage::BeforeTables, .sendOrder = 8, .progress = 7, .searchRank = 13, .page = "System",
     .caption = "RS485Address"},
    {.keyword = "EWS", .form = F::StrictFlag, .fields = {Field("ewsEnabled", &S::ewsEnabled)},
     .fileLine = 191, .sendStage = Stage::Final, .sendOrder = 51, .searchRank = 35, .page = "System",
     .caption = "EWS"},
    {.keyword = "Date", .form = F::DayMonthYear,
     .fields = {Field("dateDay", &S::dateDay), Field("dateMonth", &S::dateMonth), Field("dateYear", &S::dateYear)},
     .fieldCount = 3, .sendStage = Stage::Clock, .sendOrder = 48, .progress = 96, .searchRank = 34,
     .page = "System", .caption = "Date"},
    {.keyword = "Time", .form = F::HourMinuteSecond,
     .fields = {Field("timeHour", &S::timeHour), Field("timeMinute", &S::timeMinute),
                Field("timeSecond", &S::timeSecond)},
     .fieldCount = 3, .sendStage = Stage::Clock, .sendOrder = 49, .progress = 97, .searchRank = 33,
     .page = "System", .caption = "Time"},
    {.keyword = "DisplaySize", .form = F::Coded,
     .fields = {Field("displaySize", &S::displaySize, "Small (6 lines)")}, .codes = kDisplaySizeCodes,
     .searchRank = 15, .page = "System", .caption = "DisplaySize"},
    {.keyword = "ModemInterval", .form = F::Decimal3, .fields = {Reset("modemInterval", &S::modemInterval, "0")},
     .units = " hr", .fileLine = 12, .sendStage = Stage::BeforeTables, .sendOrder = 10, .progress = 9,
     .searchRank = 16, .page = "Modem", .caption = "ModemInterval"},
    {.keyword = "ModemOnTime", .form = F::HourMinute,
     .fields = {Reset("modemOnHour", &S::modemOnHour, "0"), Reset("modemOnMinute", &S::modemOnMinute, "0")},
     .fieldCount = 2, .fileLine = 13, .sendStage = Stage::BeforeTables, .sendOrder = 11, .progress = 10,
     .searchRank = 17, .page = "Modem", .caption = "ModemOnTime"},
    {.keyword = "ModemOnDuration", .form = F::Unsigned, .sendForm = F::UnsignedWhole,
     .fields = {Reset("modemOnDuration", &S::modemOnDuration, "0")}, .units = " min", .fileLine = 14,
     .sendStage = Stage::BeforeTables, .sendOrder = 12, .progress = 11, .searchRank = 18, .page = "Modem",
     .caption = "ModemOnDuration"},
    {.keyword = "TimeZone", .form = F::Integer, .fields = {Reset("timeZone", &S::timeZone, "0")},
     .fileLine = 24, .sendStage = Stage::BeforeTables, .sendOrder = 21, .progress = 20, .searchRank = 29,
     .page = "Modem", .caption = "TimeZone"},
    {.keyword = "ModemPIN", .fields = {Reset("modemPin", &S::modemPin, "")}, .fileLine = 15,
     .sendStage = Stage::BeforeTables, .sendOrder = 13, .progress = 12, .searchRank = 19, .secret = true,
     .page = "Modem", .caption = "ModemPIN"},
    {.keyword = "ModemNumber", .form = F::Blank, .fields = {Reset("modemNumber", &S::modemNumber, "")},
     .fileLine = 16, .searchRank = 20},
    {.keyword = "APN", .fields = {Reset("apn", &S::apn, "")}, .fileLine = 17, .sendStage = Stage::BeforeTables,
     .sendOrder = 14, .progress = 13, .searchRank = 21, .page = "Modem", .caption = "APN"},
    {.keyword = "IP", .fields = {Reset("ip", &S::ip, "")}, .fileLine = 18, .sendStage = Stage::BeforeTables,
     .sendOrder = 15, .progress = 14, .searchRank = 22, .page = "Modem", .caption = "IP"},
    {.keyword = "EmailFrom", .fields = {Reset("emailFrom", &S::emailFrom, "")}, .fileLine = 19,
     .sendStage = Stage::BeforeTables, .sendOrder = 16, .progress = 15, .searchRank = 26, .page = "Modem",
     .caption = "EmailFrom"},
    {.keyword = "EmailTo", .fields = {Reset("emailTo", &S::emailTo, "")}, .fileLine = 20,
     .sendStage = Stage::BeforeTables, .sendOrder = 17, .progress = 16, .searchRank = 27, .page = "Modem",
     .caption = "EmailTo"},
    {.keyword = "UserName", .fields = {Reset("userName", &S::userName, "")}, .fileLine = 21,
     .sendStage = Stage::BeforeTables, .sendOrder = 18, .progress = 17, .searchRank = 2, .page = "Modem",
     .caption = "UserName"},
    {.keyword = "Password", .fields = {Reset("password", &S::password, "")}, .fileLine = 22,
     .sendStage = Stage::BeforeTables, .sendOrder = 19, .progress = 18, .searchRank = 25, .secret = true,
     .page = "Modem", .caption = "Password"},
    {.keyword = "TimeServer", .fields = {Reset("timeServer", &S::timeServer, "")}, .fileLine = 23,
     .sendStage = Stage::BeforeTables, .sendOrder = 20, .progress = 19, .searchRank = 28, .page = "Modem",
     .caption = "TimeServer"},
    {.keyword = "Ftp", .form = F::Choice, .fields = {Reset("modemMode", &S::modemMode, "EMAIL")},
     .codes = kModemModeCodes, .fileLine = 25, .sendStage = Stage::BeforeTables, .sendOrder = 22,
     .progress = 21, .searchRank = 30, .page = "Modem", .caption = "ModemMode"},
    {.keyword = "Attachement", .form = F::ZeroOrOne, .fields = {Reset("attachment", &S::attachment, "0")},
     .fileLine = 26, .sendStage = Stage::BeforeTables, .sendOrder = 23, .progress = 22, .searchRank = 57,
     .page = "Modem", .caption = "Attachment"},
    {.keyword = "NetworkType", .fields = {Field("networkType", &S::networkType, "ALL", "")}, .fileLine = 27,
     .sendStage = Stage::BeforeTables, .sendOrder = 24, .progress = 23, .searchRank = 56, .page = "Modem",
     .caption = "NetworkType"},
    {.keyword = "Operator", .fields = {Reset("networkOperator", &S::networkOperator, "")}, .fileLine = 28,
     .sendStage = Stage::BeforeTables, .sendOrder = 25, .progress = 23, .searchRank = 58, .page = "Modem",
     .caption = "Operator"},
    {.keyword = "SmsCenter", .fields = {Reset("smsCenter", &S::smsCenter, "")}, .fileLine = 29,
     .sendStage = Stage::AfterTables, .sendOrder = 34, .progress = 94, .searchRank = 36, .page = "Modem",
     .caption = "SMS Center"},
    {.keyword = "IPConnect", .fields = {Reset("ipConnect", &S::ipConnect, "")}, .fileLine = 30,
     .sendStage = Stage::AfterTables, .sendOrder = 28, .progress = 91, .searchRank = 38, .page = "Modem",
     .caption = "IPConnect"},
    {.keyword = "IPConfig", .fields = {Reset("ipConfig", &S::ipConfig, "")}, .fileLine = 31,
     .sendStage = Stage::AfterTables, .sendOrder = 29, .progress = 92, .searchRank = 39, .page = "Modem",
     .caption = "IPConfig"},
    {.keyword = "UserNameConfig", .fields = {Reset("userNameConfig", &S::userNameConfig, "")}, .fileLine = 32,
     .sendStage = Stage::AfterTables, .sendOrder = 30, .progress = 93, .searchRank = 40, .page = "Modem",
     .caption = "UserNameConfig"},
    {.keyword = "PasswordConfig", .fields = {Reset("passwordConfig", &S::passwordConfig, "")}, .fileLine = 33,
     .sendStage = Stage::AfterTables, .sendOrder = 31, .progress = 93, .searchRank = 41, .secret = true,
     .page = "Modem", .caption = "PasswordConfig"},
    {.keyword = "UserNameApn", .fields = {Reset("userNameApn", &S::userNameApn, "")}, .fileLine = 34,
     .sendStage = Stage::AfterTables, .sendOrder = 32, .progress = 94, .searchRank = 42, .page = "Modem",
     .caption = "UserNameApn"},
    {.keyword = "PasswordApn", .fields = {Reset("passwordApn", &S::passwordApn, "")}, .fileLine = 35,
     .fileLineAgain = 40, .sendStage = Stage::AfterTables, .sendOrder = 33, .progress = 94, .searchRank = 43,
     .secret = true, .page = "Modem", .caption = "PasswordApn"},
    {.keyword = "Latitude", .fields = {Reset("latitude", &S::latitude, "")}, .units = "deg", .fileLine = 36,
     .sendStage = Stage::AfterSms, .sendOrder = 35, .progress = 94, .searchRank = 44, .page = "Extra",
     .caption = "Latitude"},
    {.keyword = "Longitude", .fields = {Reset("longitude", &S::longitude, "")}, .units = "deg", .fileLine = 37,
     .sendStage = Stage::AfterSms, .sendOrder = 36, .progress = 94, .searchRank = 45, .page = "Extra",
     .caption = "Longitude"},
    {.keyword = "Altitude", .fields = {Reset("altitude", &S::altitude, "")}, .units = "m", .fileLine = 38,
     .sendStage = Stage::AfterSms, .sendOrder = 37, .progress = 94, .searchRank = 46, .page = "Extra",
     .caption = "Altitude"},
    {.keyword = "PSLevel", .fields = {Reset("psLevel", &S::psLevel, "")}, .units = "m", .fileLine = 39,
     .sendStage = Stage::AfterSms, .sendOrder = 38, .progress = 94, .searchRank = 47, .page = "Extra",
     .caption = "PSLevel"},
    {.keyword = "ReportFile", .fields = {Reset("reportFile", &S::reportFile, "0")},
     .sendStage = Stage::AfterSms, .sendOrder = 39, .progress = 94, .searchRank = 48, .page = "Extra",
     .caption = "ReportFile"},
    {.keyword = "ModemDebug", .fields = {Reset("modemDebug", &S::modemDebug, "0")},
     .sendStage = Stage::AfterSms, .sendOrder = 40, .progress = 94, .searchRank = 49, .page = "Extra",
     .caption = "ModemDebug"},
    {.keyword = "IP2", .fields = {Reset("ip2", &S::ip2, "")}, .fileLine = 41, .sendStage = Stage::AfterSms,
     .sendOrder = 42, .progress = 94, .searchRank = 50, .page = "Extra", .caption = "IP2"},
    {.keyword = "UserName2", .fields = {Reset("userName2", &S::userName2, "")}, .fileLine = 42,
     .sendStage = Stage::AfterSms, .sendOrder = 43, .progress = 94, .searchRank = 51, .page = "Extra",
     .caption = "UserName2"},
    {.keyword = "Password2", .fields = {Reset("password2", &S::password2, "")}, .fileLine = 43,
     .sendStage = Stage::AfterSms, .sendOrder = 44, .progress = 94, .searchRank = 52, .secret = true,
     .page = "Extra", .caption = "Password2"},
    {.keyword = "WmoId", .fields = {Reset("wmoId", &S::wmoId, "")}, .fileLine = 44,
     .sendStage = Stage::AfterSms, .sendOrder = 45, .progress = 94, .searchRank = 53, .page = "Extra",
     .caption = "WmoId"},
    {.keyword = "IPReport", .fields = {Reset("ipReport", &S::ipReport, "")}, .fileLine = 45,
     .sendStage = Stage::AfterSms, .sendOrder = 46, .progress = 94, .searchRank = 54, .page = "Extra",
     .caption = "IPReport"},
    {.keyword = "ReportServerType", .sendForm = F::Coded,
     .fields = {Reset("reportServerType", &S::reportServerType, "")}, .codes = kReportServerTypeCodes,
     .fileLine = 46, .sendStage = Stage::AfterSms, .sendOrder = 47, .progress = 94, .searchRank = 55,
     .page = "Extra", .caption = "ReportServerType"},
    {.keyword = "DataFormat2", .form = F::Coded, .fields = {Reset("dataFormat2", &S::dataFormat2, "Default")},
     .codes = kDataFormatCodes, .fileLine = 47, .sendStage = Stage::AfterSms, .sendOrder = 41,
     .progress = 94, .searchRank = 12, .page = "Extra", .caption = "DataFormat2"},
    {.keyword = "Security", .sendForm = F::OneOrZero, .fields = {Reset("security", &S::security, "0")},
     .fileLine = 48, .sendStage = Stage::BeforeTables, .sendOrder = 27, .progress = 24, .searchRank = 23,
     .page = "Extra", .caption = "Security"},
    {.keyword = "SecurePassword", .fields = {Field("securePassword", &S::securePassword, "")}, .fileLine = 49,
     .sendStage = Stage::BeforeTables, .sendOrder = 26, .progress = 23, .searchRank = 24, .secret = true,
     .reported = false, .page = "Extra", .caption = "SecurityPassword"},
    {.keyword = "SystemOnTime", .form = F::Ignored, .fieldCount = 0, .searchRank = 31},
    {.keyword = "SmsNumber", .form = F::SmsTable, .fieldCount = 0, .searchRank = 37},
    {.keyword = "PasswordRequired", .form = F::Marker, .fields = {Field("", &S::security)}, .searchRank = 59},
}};

}  // namespace

const Code* CodeOfName(CodeList codes, std::string_view name) {
  const auto found = std::find_if(codes.begin(), codes.end(), [&](const Code& c) { return c.name == name; });
  return found == codes.end() ? nullptr : &*found;
}

const Code* CodeOfCode(CodeList codes, std::string_view code) {
  const auto found = std::find_if(codes.begin(), codes.end(), [&](const Code& c) { return c.code == code; });
  return found == codes.end() ? nullptr : &*found;
}

std::span<const Setting> AllSettings() { return kSettings; }

const Setting* FindSetting(std::string_view keyword) {
  for (const Setting& setting : kSettings) {
    if (setting.keyword == keyword) return &setting;
  }
  return nullptr;
}

const Setting* SettingOfField(const SettingMember& member) {
  for (const Setting& setting : kSettings) {
    if (!setting.HoldsValue()) continue;
    for (const SettingField& field : setting.Fields()) {
      if (field.member == member) return &setting;
    }
  }
  return nullptr;
}

std::string_view SmsNumberKeyword() {
  for (const Setting& setting : kSettings) {
    if (setting.form == ValueForm::SmsTable) return setting.keyword;
  }
  return {};
}

const Setting& SettingSentAt(SendStage stage, int which) {
  for (const Setting& setting : kSettings) {
    if (setting.sendStage == stage && which-- == 0) return setting;
  }
  throw std::logic_error("no setting at this send stage");
}

void ResetSettingFields(LoggerSettings& settings, SettingsReset which) {
  for (const Setting& setting : kSettings) {
    if (!setting.HoldsValue()) continue;
    for (const SettingField& field : setting.Fields()) {
      const char* value = which == SettingsReset::New ? field.onNew : field.onRetrieve;
      if (value != nullptr) AssignFieldText(settings, field.member, value);
    }
  }
}

void AssignFieldText(LoggerSettings& settings, const SettingMember& member, std::string_view text) {
  std::visit(
      [&](auto pointer) {
        auto& target = settings.*pointer;
        using T = std::remove_reference_t<decltype(target)>;
        if constexpr (std::is_same_v<T, Text>) {
          target = Text(text);
        } else if constexpr (std::is_same_v<T, float>) {
          target = ReadFloat(text);
        } else {
          target = static_cast<T>(ReadInteger(text));
        }
      },
      member);
}

}  // namespace strandix
