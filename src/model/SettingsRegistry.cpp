/*
 * Holds one constant table that describes the logger's settings: keyword, value form, fields,
 * start values, file line, send stage and place on a page. The functions below are lookups over
 * that table, by keyword, by field, by form or by send stage, plus ResetSettingFields, which walks
 * it to load start values. Fields are named by pointers to members of LoggerSettings, and
 * AssignFieldText is where a text becomes the field's own type. Because the table is constant, the
 * lookups keep no state and need no set-up call.
 */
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
using C = PageControl;
using Check = CheckedField;

// The fixed lists of the pages' drop-downs that are no code list. The data formats hold the
// unnamed format "2" after "CSV", which the logger knows and a script carries unchanged.
constexpr std::array<std::string_view, 8> kSerialRates{"300",   "1200",  "2400",  "9600",
                                                       "19200", "38400", "57600", "115200"};
// DataFormat and DataFormat2 share this list, and both also carry kDataFormatCodes. Their start
// value "Default" has to stay in the list under exactly this spelling, or a new configuration
// would begin with a text the drop-down does not offer.
constexpr std::array<std::string_view, 6> kDataFormats{"Default", "CSV", "2", "JSON", "InfoClimat", "SPM01"};
// Shared by Attachement, ReportFile, ModemDebug and Security, whose start value "0" is the first
// item. A change made for one of them reaches the other three.
constexpr std::array<std::string_view, 2> kZeroOne{"0", "1"};
// A new configuration starts NetworkType at "ALL", so that text must remain among the choices.
// Drop-downs without a list of their own in the table, namely DisplaySize, Ftp and
// ReportServerType, carry only a code list.
constexpr std::array<std::string_view, 6> kNetworkTypes{"2G", "3G", "4G", "NBIOT", "CATM", "ALL"};

// T is deduced from the member pointer, so one helper serves text, float and integer fields and
// the table needs no type written out. The start values are C strings rather than string views
// because null has a meaning here: ResetSettingFields leaves the field as it is. firmware, for
// example, gives neither value and survives both resets, while displaySize gives only the first
// and is kept by a retrieve.
template <typename T>
constexpr SettingField Field(std::string_view jsonName, T S::*member, const char* onNew = nullptr,
                             const char* onRetrieve = nullptr) {
  // The member pointer goes into a variant over the field types, which AssignFieldText later
  // visits. A field of a new type therefore needs its pointer type added to that variant before it
  // can stand in the table.
  return {jsonName, member, onNew, onRetrieve};
}

// A field both a new configuration and a retrieve start from the same value.
template <typename T>
constexpr SettingField Reset(std::string_view jsonName, T S::*member, const char* value) {
  // The same pointer serves both resets. Use Field with two values where they must differ, as vref
  // does: "2500" for a new configuration, "0" before a retrieve.
  return {jsonName, member, value, value};
}

constexpr std::array<Setting, 59> kSettings{{
    {.keyword = "SN", .form = F::SerialNumber, .fields = {Reset("serialNumber", &S::serialNumber, "")},
     .searchRank = 1, .page = "System", .caption = "SN",
     .place = {.group = "SYSTEM", .row = 0, .control = C::ReadOnly, .bindOrder = 6}},
    {.keyword = "Version", .form = F::WholeLine, .fields = {Field("firmware", &S::firmware)},
     .searchRank = 32, .page = "System", .caption = "Firmware",
     .place = {.group = "SYSTEM", .row = 1, .control = C::ReadOnly, .bindOrder = 16}},
    {.keyword = "Name", .fields = {Reset("name", &S::name, "")}, .fileLine = 1,
     .sendStage = Stage::BeforeTables, .sendOrder = 1, .searchRank = 3, .page = "System", .caption = "Name",
     .place = {.group = "SYSTEM", .row = 2, .control = C::Edit, .bindOrder = 7, .check = Check::SystemName}},
    {.keyword = "MeasInterval", .form = F::Integer, .fields = {Reset("measInterval", &S::measInterval, "0")},
     .units = " sec", .fileLine = 2, .sendStage = Stage::BeforeTables, .sendOrder = 2, .progress = 3,
     .searchRank = 4, .page = "System", .caption = "MeasInterval",
     .place = {.group = "SYSTEM", .row = 3, .control = C::Edit, .unit = "sec",
               .bindOrder = 2, .check = Check::SystemMeasInterval}},
    {.keyword = "MeasDelay", .form = F::Byte, .fields = {Reset("measDelay", &S::measDelay, "0")},
     .units = " sec", .fileLine = 3, .sendStage = Stage::BeforeTables, .sendOrder = 3, .progress = 4,
     .searchRank = 5, .page = "System", .caption = "MeasDelay",
     .place = {.group = "SYSTEM", .row = 4, .control = C::Edit, .unit = "sec",
               .bindOrder = 3, .check = Check::SystemMeasDelay}},
    {.keyword = "LogInterval", .form = F::Integer, .fields = {Reset("logInterval", &S::logInterval, "0")},
     .units = " sec", .fileLine = 4, .sendStage = Stage::BeforeTables, .sendOrder = 5, .progress = 6,
     .searchRank = 6, .page = "System", .caption = "LogInterval",
     .place = {.group = "SYSTEM", .row = 5, .control = C::Edit, .unit = "sec",
               .bindOrder = 4, .check = Check::SystemLogInterval}},
    {.keyword = "RepInterval", .form = F::Integer, .fields = {Reset("repInterval", &S::repInterval, "0")},
     .units = " sec", .fileLine = 5, .sendStage = Stage::BeforeTables, .sendOrder = 4, .progress = 5,
     .searchRank = 7, .page = "System", .caption = "RepInterval",
     .place = {.group = "SYSTEM", .row = 6, .control = C::Edit, .unit = "sec", .bindOrder = 5}},
    {.keyword = "Vref", .form = F::Decimal3, .fields = {Field("vref", &S::vref, "2500", "0")},
     .units = " mV", .fileLine = 6, .searchRank = 8, .page = "System", .caption = "Vref",
     .place = {.group = "SYSTEM", .row = 7, .control = C::ReadOnly, .unit = "mV", .bindOrder = 1}},
    {.keyword = "Serial1", .fields = {Reset("serial1", &S::serial1, "115200")}, .units = " bps",
     .fileLine = 7, .sendStage = Stage::BeforeTables, .sendOrder = 6, .progress = 6, .searchRank = 9,
     .page = "System", .caption = "Serial1",
     .place = {.group = "SYSTEM", .row = 8, .control = C::DropDown, .unit = "bps",
               .bindOrder = 8, .choices = kSerialRates}},
    {.keyword = "Serial2", .fields = {Reset("serial2", &S::serial2, "115200")}, .units = " bps",
     .fileLine = 8, .sendStage = Stage::Rate, .sendOrder = 50, .searchRank = 10, .page = "System",
     .caption = "Serial2",
     .place = {.group = "SYSTEM", .row = 9, .control = C::DropDown, .unit = "bps",
               .bindOrder = 9, .choices = kSerialRates}},
    {.keyword = "DataFormat", .form = F::Coded, .fields = {Reset("dataFormat", &S::dataFormat, "Default")},
     .codes = kDataFormatCodes, .fileLine = 9, .sendStage = Stage::BeforeTables, .sendOrder = 7,
     .progress = 7, .searchRank = 11, .page = "System", .caption = "DataFormat",
     .place = {.group = "SYSTEM", .row = 10, .control = C::DropDown, .bindOrder = 14, .choices = kDataFormats}},
    {.keyword = "RS485", .form = F::Flag, .fields = {Reset("rs485", &S::rs485, "0")}, .fileLine = 11,
     .sendStage = Stage::BeforeTables, .sendOrder = 9, .progress = 8, .searchRank = 14, .page = "System",
     .caption = "RS485",
     .place = {.group = "SYSTEM", .row = 11, .control = C::CheckBox, .disabled = 0b1, .bindOrder = 13}},
    {.keyword = "RS485Address", .fields = {Field("rs485Address", &S::rs485Address, "")}, .fileLine = 10,
     .sendStage = Stage::BeforeTables, .sendOrder = 8, .progress = 7, .searchRank = 13, .page = "System",
     .caption = "RS485Address",
     .place = {.group = "SYSTEM", .row = 12, .control = C::Edit, .bindOrder = 12}},
    {.keyword = "EWS", .form = F::StrictFlag, .fields = {Field("ewsEnabled", &S::ewsEnabled)},
     .fileLine = 191, .sendStage = Stage::Final, .sendOrder = 51, .searchRank = 35, .page = "System",
     .caption = "EWS",
     .place = {.group = "SYSTEM", .row = 15, .control = C::CheckBox, .bindOrder = 15}},
    {.keyword = "Date", .form = F::DayMonthYear,
     .fields = {Field("dateDay", &S::dateDay), Field("dateMonth", &S::dateMonth), Field("dateYear", &S::dateYear)},
     .fieldCount = 3, .sendStage = Stage::Clock, .sendOrder = 48, .progress = 96, .searchRank = 34,
     .page = "System", .caption = "Date",
     .place = {.group = "SYSTEM", .row = 16, .control = C::Edit, .widths = {40, 40, 62}, .span = 3,
               .bindOrder = 11}},
    {.keyword = "Time", .form = F::HourMinuteSecond,
     .fields = {Field("timeHour", &S::timeHour), Field("timeMinute", &S::timeMinute),
                Field("timeSecond", &S::timeSecond)},
     .fieldCount = 3, .sendStage = Stage::Clock, .sendOrder = 49, .progress = 97, .searchRank = 33,
     .page = "System", .caption = "Time",
     .place = {.group = "SYSTEM", .row = 17, .control = C::Edit, .widths = {40, 40, 40}, .span = 3,
               .bindOrder = 10}},
    {.keyword = "DisplaySize", .form = F::Coded,
     .fields = {Field("displaySize", &S::displaySize, "Small (6 lines)")}, .codes = kDisplaySizeCodes,
     .searchRank = 15, .page = "System", .caption = "DisplaySize",
     .place = {.group = "SYSTEM", .row = 18, .control = C::DropDown, .bindOrder = 17}},
    {.keyword = "ModemInterval", .form = F::Decimal3, .fields = {Reset("modemInterval", &S::modemInterval, "0")},
     .units = " hr", .fileLine = 12, .sendStage = Stage::BeforeTables, .sendOrder = 10, .progress = 9,
     .searchRank = 16, .page = "Modem", .caption = "ModemInterval",
     .place = {.group = "MODEM", .row = 0, .control = C::Edit, .unit = "hr",
               .bindOrder = 1, .check = Check::ModemInterval}},
    {.keyword = "ModemOnTime", .form = F::HourMinute,
     .fields = {Reset("modemOnHour", &S::modemOnHour, "0"), Reset("modemOnMinute", &S::modemOnMinute, "0")},
     .fieldCount = 2, .fileLine = 13, .sendStage = Stage::BeforeTables, .sendOrder = 11, .progress = 10,
     .searchRank = 17, .page = "Modem", .caption = "ModemOnTime",
     .place = {.group = "MODEM", .row = 1, .control = C::Edit, .widths = {50, 50}, .disabled = 0b10,
               .bindOrder = 2}},
    {.keyword = "ModemOnDuration", .form = F::Unsigned, .sendForm = F::UnsignedWhole,
     .fields = {Reset("modemOnDuration", &S::modemOnDuration, "0")}, .units = " min", .fileLine = 14,
     .sendStage = Stage::BeforeTables, .sendOrder = 12, .progress = 11, .searchRank = 18, .page = "Modem",
     .caption = "ModemOnDuration",
     .place = {.group = "MODEM", .row = 2, .control = C::Edit, .unit = "min", .bindOrder = 3}},
    {.keyword = "TimeZone", .form = F::Integer, .fields = {Reset("timeZone", &S::timeZone, "0")},
     .fileLine = 24, .sendStage = Stage::BeforeTables, .sendOrder = 21, .progress = 20, .searchRank = 29,
     .page = "Modem", .caption = "TimeZone",
     .place = {.group = "MODEM", .row = 11, .control = C::Edit, .unit = "hr", .bindOrder = 4}},
    {.keyword = "ModemPIN", .fields = {Reset("modemPin", &S::modemPin, "")}, .fileLine = 15,
     .sendStage = Stage::BeforeTables, .sendOrder = 13, .progress = 12, .searchRank = 19, .secret = true,
     .page = "Modem", .caption = "ModemPIN",
     .place = {.group = "MODEM", .row = 3, .control = C::Masked, .bindOrder = 5}},
    {.keyword = "ModemNumber", .form = F::Blank, .fields = {Reset("modemNumber", &S::modemNumber, "")},
     .fileLine = 16, .searchRank = 20},
    {.keyword = "APN", .fields = {Reset("apn", &S::apn, "")}, .fileLine = 17, .sendStage = Stage::BeforeTables,
     .sendOrder = 14, .progress = 13, .searchRank = 21, .page = "Modem", .caption = "APN",
     .place = {.group = "MODEM", .row = 4, .control = C::Edit, .bindOrder = 6}},
    {.keyword = "IP", .fields = {Reset("ip", &S::ip, "")}, .fileLine = 18, .sendStage = Stage::BeforeTables,
     .sendOrder = 15, .progress = 14, .searchRank = 22, .page = "Modem", .caption = "IP",
     .place = {.group = "MODEM", .row = 5, .control = C::Edit, .bindOrder = 7}},
    {.keyword = "EmailFrom", .fields = {Reset("emailFrom", &S::emailFrom, "")}, .fileLine = 19,
     .sendStage = Stage::BeforeTables, .sendOrder = 16, .progress = 15, .searchRank = 26, .page = "Modem",
     .caption = "EmailFrom",
     .place = {.group = "MODEM", .row = 6, .control = C::Edit, .bindOrder = 10}},
    {.keyword = "EmailTo", .fields = {Reset("emailTo", &S::emailTo, "")}, .fileLine = 20,
     .sendStage = Stage::BeforeTables, .sendOrder = 17, .progress = 16, .searchRank = 27, .page = "Modem",
     .caption = "EmailTo",
     .place = {.group = "MODEM", .row = 7, .control = C::Edit, .bindOrder = 11}},
    {.keyword = "UserName", .fields = {Reset("userName", &S::userName, "")}, .fileLine = 21,
     .sendStage = Stage::BeforeTables, .sendOrder = 18, .progress = 17, .searchRank = 2, .page = "Modem",
     .caption = "UserName",
     .place = {.group = "MODEM", .row = 8, .control = C::Edit, .bindOrder = 8}},
    {.keyword = "Password", .fields = {Reset("password", &S::password, "")}, .fileLine = 22,
     .sendStage = Stage::BeforeTables, .sendOrder = 19, .progress = 18, .searchRank = 25, .secret = true,
     .page = "Modem", .caption = "Password",
     .place = {.group = "MODEM", .row = 9, .control = C::Masked, .bindOrder = 9}},
    {.keyword = "TimeServer", .fields = {Reset("timeServer", &S::timeServer, "")}, .fileLine = 23,
     .sendStage = Stage::BeforeTables, .sendOrder = 20, .progress = 19, .searchRank = 28, .page = "Modem",
     .caption = "TimeServer",
     .place = {.group = "MODEM", .row = 10, .control = C::Edit, .bindOrder = 12}},
    {.keyword = "Ftp", .form = F::Choice, .fields = {Reset("modemMode", &S::modemMode, "EMAIL")},
     .codes = kModemModeCodes, .fileLine = 25, .sendStage = Stage::BeforeTables, .sendOrder = 22,
     .progress = 21, .searchRank = 30, .page = "Modem", .caption = "ModemMode",
     .place = {.group = "MODEM", .row = 12, .control = C::DropDown, .bindOrder = 13}},
    {.keyword = "Attachement", .form = F::ZeroOrOne, .fields = {Reset("attachment", &S::attachment, "0")},
     .fileLine = 26, .sendStage = Stage::BeforeTables, .sendOrder = 23, .progress = 22, .searchRank = 57,
     .page = "Modem", .caption = "Attachment",
     .place = {.group = "MODEM", .row = 13, .control = C::DropDown, .bindOrder = 22, .choices = kZeroOne}},
    {.keyword = "NetworkType", .fields = {Field("networkType", &S::networkType, "ALL", "")}, .fileLine = 27,
     .sendStage = Stage::BeforeTables, .sendOrder = 24, .progress = 23, .searchRank = 56, .page = "Modem",
     .caption = "NetworkType",
     .place = {.group = "MODEM", .row = 14, .control = C::DropDown, .bindOrder = 21, .choices = kNetworkTypes}},
    {.keyword = "Operator", .fields = {Reset("networkOperator", &S::networkOperator, "")}, .fileLine = 28,
     .sendStage = Stage::BeforeTables, .sendOrder = 25, .progress = 23, .searchRank = 58, .page = "Modem",
     .caption = "Operator",
     .place = {.group = "MODEM", .row = 15, .control = C::Edit, .bindOrder = 23}},
    {.keyword = "SmsCenter", .fields = {Reset("smsCenter", &S::smsCenter, "")}, .fileLine = 29,
     .sendStage = Stage::AfterTables, .sendOrder = 34, .progress = 94, .searchRank = 36, .page = "Modem",
     .caption = "SMS Center",
     .place = {.group = "MODEM", .column = 1, .row = 0, .control = C::Edit, .bindOrder = 14}},
    {.keyword = "IPConnect", .fields = {Reset("ipConnect", &S::ipConnect, "")}, .fileLine = 30,
     .sendStage = Stage::AfterTables, .sendOrder = 28, .progress = 91, .searchRank = 38, .page = "Modem",
     .caption = "IPConnect",
     .place = {.group = "MODEM", .column = 1, .row = 1, .control = C::Edit, .bindOrder = 15}},
    {.keyword = "IPConfig", .fields = {Reset("ipConfig", &S::ipConfig, "")}, .fileLine = 31,
     .sendStage = Stage::AfterTables, .sendOrder = 29, .progress = 92, .searchRank = 39, .page = "Modem",
     .caption = "IPConfig",
     .place = {.group = "MODEM", .column = 1, .row = 2, .control = C::Edit, .bindOrder = 16}},
    {.keyword = "UserNameConfig", .fields = {Reset("userNameConfig", &S::userNameConfig, "")}, .fileLine = 32,
     .sendStage = Stage::AfterTables, .sendOrder = 30, .progress = 93, .searchRank = 40, .page = "Modem",
     .caption = "UserNameConfig",
     .place = {.group = "MODEM", .column = 1, .row = 3, .control = C::Edit, .bindOrder = 17}},
    {.keyword = "PasswordConfig", .fields = {Reset("passwordConfig", &S::passwordConfig, "")}, .fileLine = 33,
     .sendStage = Stage::AfterTables, .sendOrder = 31, .progress = 93, .searchRank = 41, .secret = true,
     .page = "Modem", .caption = "PasswordConfig",
     .place = {.group = "MODEM", .column = 1, .row = 4, .control = C::Masked, .bindOrder = 18}},
    {.keyword = "UserNameApn", .fields = {Reset("userNameApn", &S::userNameApn, "")}, .fileLine = 34,
     .sendStage = Stage::AfterTables, .sendOrder = 32, .progress = 94, .searchRank = 42, .page = "Modem",
     .caption = "UserNameApn",
     .place = {.group = "MODEM", .column = 1, .row = 5, .control = C::Edit, .bindOrder = 19}},
    {.keyword = "PasswordApn", .fields = {Reset("passwordApn", &S::passwordApn, "")}, .fileLine = 35,
     .fileLineAgain = 40, .sendStage = Stage::AfterTables, .sendOrder = 33, .progress = 94, .searchRank = 43,
     .secret = true, .page = "Modem", .caption = "PasswordApn",
     .place = {.group = "MODEM", .column = 1, .row = 6, .control = C::Masked, .bindOrder = 20}},
    {.keyword = "Latitude", .fields = {Reset("latitude", &S::latitude, "")}, .units = "deg", .fileLine = 36,
     .sendStage = Stage::AfterSms, .sendOrder = 35, .progress = 94, .searchRank = 44, .page = "Extra",
     .caption = "Latitude",
     .place = {.group = "MORE SETTINGS", .row = 0, .control = C::Edit, .unit = "Deg", .bindOrder = 1}},
    {.keyword = "Longitude", .fields = {Reset("longitude", &S::longitude, "")}, .units = "deg", .fileLine = 37,
     .sendStage = Stage::AfterSms, .sendOrder = 36, .progress = 94, .searchRank = 45, .page = "Extra",
     .caption = "Longitude",
     .place = {.group = "MORE SETTINGS", .row = 1, .control = C::Edit, .unit = "Deg", .bindOrder = 2}},
    {.keyword = "Altitude", .fields = {Reset("altitude", &S::altitude, "")}, .units = "m", .fileLine = 38,
     .sendStage = Stage::AfterSms, .sendOrder = 37, .progress = 94, .searchRank = 46, .page = "Extra",
     .caption = "Altitude",
     .place = {.group = "MORE SETTINGS", .row = 2, .control = C::Edit, .unit = "m", .bindOrder = 3}},
    {.keyword = "PSLevel", .fields = {Reset("psLevel", &S::psLevel, "")}, .units = "m", .fileLine = 39,
     .sendStage = Stage::AfterSms, .sendOrder = 38, .progress = 94, .searchRank = 47, .page = "Extra",
     .caption = "PSLevel",
     .place = {.group = "MORE SETTINGS", .row = 3, .control = C::Edit, .unit = "m", .bindOrder = 4}},
    {.keyword = "ReportFile", .fields = {Reset("reportFile", &S::reportFile, "0")},
     .sendStage = Stage::AfterSms, .sendOrder = 39, .progress = 94, .searchRank = 48, .page = "Extra",
     .caption = "ReportFile",
     .place = {.group = "DEBUG SETTINGS", .row = 0, .control = C::DropDown,
               .bindOrder = 5, .choices = kZeroOne}},
    {.keyword = "ModemDebug", .fields = {Reset("modemDebug", &S::modemDebug, "0")},
     .sendStage = Stage::AfterSms, .sendOrder = 40, .progress = 94, .searchRank = 49, .page = "Extra",
     .caption = "ModemDebug",
     .place = {.group = "DEBUG SETTINGS", .row = 1, .control = C::DropDown,
               .bindOrder = 6, .choices = kZeroOne}},
    {.keyword = "IP2", .fields = {Reset("ip2", &S::ip2, "")}, .fileLine = 41, .sendStage = Stage::AfterSms,
     .sendOrder = 42, .progress = 94, .searchRank = 50, .page = "Extra", .caption = "IP2",
     .place = {.group = "FTP2 SETTINGS", .row = 1, .control = C::Edit, .bindOrder = 8}},
    {.keyword = "UserName2", .fields = {Reset("userName2", &S::userName2, "")}, .fileLine = 42,
     .sendStage = Stage::AfterSms, .sendOrder = 43, .progress = 94, .searchRank = 51, .page = "Extra",
     .caption = "UserName2",
     .place = {.group = "FTP2 SETTINGS", .row = 2, .control = C::Edit, .bindOrder = 9}},
    {.keyword = "Password2", .fields = {Reset("password2", &S::password2, "")}, .fileLine = 43,
     .sendStage = Stage::AfterSms, .sendOrder = 44, .progress = 94, .searchRank = 52, .secret = true,
     .page = "Extra", .caption = "Password2",
     .place = {.group = "FTP2 SETTINGS", .row = 3, .control = C::Masked, .bindOrder = 10}},
    {.keyword = "WmoId", .fields = {Reset("wmoId", &S::wmoId, "")}, .fileLine = 44,
     .sendStage = Stage::AfterSms, .sendOrder = 45, .progress = 94, .searchRank = 53, .page = "Extra",
     .caption = "WmoId",
     .place = {.group = "DERE39 SETTINGS", .row = 0, .control = C::Edit, .bindOrder = 11}},
    {.keyword = "IPReport", .fields = {Reset("ipReport", &S::ipReport, "")}, .fileLine = 45,
     .sendStage = Stage::AfterSms, .sendOrder = 46, .progress = 94, .searchRank = 54, .page = "Extra",
     .caption = "IPReport",
     .place = {.group = "DERE39 SETTINGS", .row = 1, .control = C::Edit, .bindOrder = 12}},
    {.keyword = "ReportServerType", .sendForm = F::Coded,
     .fields = {Reset("reportServerType", &S::reportServerType, "")}, .codes = kReportServerTypeCodes,
     .fileLine = 46, .sendStage = Stage::AfterSms, .sendOrder = 47, .progress = 94, .searchRank = 55,
     .page = "Extra", .caption = "ReportServerType",
     .place = {.group = "DERE39 SETTINGS", .row = 2, .control = C::DropDown, .bindOrder = 13}},
    {.keyword = "DataFormat2", .form = F::Coded, .fields = {Reset("dataFormat2", &S::dataFormat2, "Default")},
     .codes = kDataFormatCodes, .fileLine = 47, .sendStage = Stage::AfterSms, .sendOrder = 41,
     .progress = 94, .searchRank = 12, .page = "Extra", .caption = "DataFormat2",
     .place = {.group = "FTP2 SETTINGS", .row = 0, .control = C::DropDown,
               .bindOrder = 7, .choices = kDataFormats}},
    {.keyword = "Security", .sendForm = F::OneOrZero, .fields = {Reset("security", &S::security, "0")},
     .fileLine = 48, .sendStage = Stage::BeforeTables, .sendOrder = 27, .progress = 24, .searchRank = 23,
     .page = "Extra", .caption = "Security",
     .place = {.group = "MORE SETTINGS", .row = 4, .control = C::DropDown,
               .bindOrder = 14, .choices = kZeroOne}},
    {.keyword = "SecurePassword", .fields = {Field("securePassword", &S::securePassword, "")}, .fileLine = 49,
     .sendStage = Stage::BeforeTables, .sendOrder = 26, .progress = 23, .searchRank = 24, .secret = true,
     .reported = false, .page = "Extra", .caption = "SecurityPassword",
     .place = {.group = "MORE SETTINGS", .row = 5, .control = C::Masked, .bindOrder = 15}},
    {.keyword = "SystemOnTime", .form = F::Ignored, .fieldCount = 0, .searchRank = 31},
    {.keyword = "SmsNumber", .form = F::SmsTable, .fieldCount = 0, .searchRank = 37},
    {.keyword = "PasswordRequired", .form = F::Marker, .fields = {Field("", &S::security)}, .searchRank = 59},
}};

}  // namespace

// Goes from the name to its code entry; CodeOfCode goes the other way. The comparison is exact,
// case included, and if two entries had the same name the first would win. A name that is not in
// the list, or an empty list, gives null, so a caller has to test the result before using it.
const Code* CodeOfName(CodeList codes, std::string_view name) {
  const auto found = std::find_if(codes.begin(), codes.end(), [&](const Code& c) { return c.name == name; });
  // The end iterator must not be dereferenced, so it is turned into null first; otherwise &*found
  // makes a plain pointer from the iterator.
  return found == codes.end() ? nullptr : &*found;
}

// The code is compared as text, not as a number, so "01" does not find an entry whose code is "1".
// As in CodeOfName, null stands for no match.
const Code* CodeOfCode(CodeList codes, std::string_view code) {
  const auto found = std::find_if(codes.begin(), codes.end(), [&](const Code& c) { return c.code == code; });
  return found == codes.end() ? nullptr : &*found;
}

// The span looks straight into the constant table, so it stays valid for the whole run and nothing
// is copied. Its order is the table's, which is neither the send order nor the search rank; a
// caller that needs one of those has to sort or select by the field itself.
std::span<const Setting> AllSettings() { return kSettings; }

// Looks for the keyword, not for the caption the page shows, and the two can differ: "Ftp" finds
// the entry captioned ModemMode, while "ModemMode" finds nothing. The match is exact and on the
// whole word, so "IP" does not stop at IPConnect, and "Attachement" must be passed in the table's
// spelling. An unknown keyword gives null.
const Setting* FindSetting(std::string_view keyword) {
  for (const Setting& setting : kSettings) {
    if (setting.keyword == keyword) return &setting;
  }
  return nullptr;
}

// Finds the entry that owns a field, so code that only knows a member pointer can reach its
// keyword, form or place. An entry with several fields is found through any of them: dateMonth and
// dateYear both lead to Date.
const Setting* SettingOfField(const SettingMember& member) {
  for (const Setting& setting : kSettings) {
    // Entries that hold no value are passed over before their fields are looked at. This matters
    // for security, which two entries name: Security, and further down PasswordRequired, which is
    // a mere marker.
    if (!setting.HoldsValue()) continue;
    for (const SettingField& field : setting.Fields()) {
      // Comparing the variants checks the type alternative first and then the pointer, so members
      // of different types never compare equal.
      if (field.member == member) return &setting;
    }
  }
  return nullptr;
}

// Finds the entry by its form instead of repeating the keyword, so the table stays the one place
// where it is spelled. With the present table the result is "SmsNumber". The view refers to a
// string literal and may be kept.
std::string_view SmsNumberKeyword() {
  for (const Setting& setting : kSettings) {
    if (setting.form == ValueForm::SmsTable) return setting.keyword;
  }
  // Reached only if no entry has the SmsTable form; the caller then gets an empty view instead of
  // a keyword.
  return {};
}

// Gives the entry number `which`, counted from 0, among those of one send stage. It counts in
// table order and does not look at sendOrder: in BeforeTables, 0 is Name and 3 is LogInterval,
// although RepInterval has the lower sendOrder. Moving an entry within the table can therefore
// change what a given index returns.
const Setting& SettingSentAt(SendStage stage, int which) {
  for (const Setting& setting : kSettings) {
    // The && makes `which` count down only on entries of the wanted stage. For Clock and 1, Date
    // matches the stage and takes `which` from 1 to 0, then Time finds it at 0 and is returned.
    // Swapping the two conditions would count every entry.
    if (setting.sendStage == stage && which-- == 0) return setting;
  }
  // The result is a reference, so there is no null to return. An index past the stage's last entry
  // ends here, as does a negative one: Rate has only Serial2, so Rate with 1 throws.
  throw std::logic_error("no setting at this send stage");
}

// Loads the start values for a new configuration or for a retrieve, field by field, through the
// same text conversion for every type. It touches only what the table gives a value for, so it
// does not make a blank LoggerSettings: ewsEnabled and the date and time fields keep what they
// held in both cases, and rs485Address and securePassword are kept by a retrieve.
void ResetSettingFields(LoggerSettings& settings, SettingsReset which) {
  for (const Setting& setting : kSettings) {
    if (!setting.HoldsValue()) continue;
    for (const SettingField& field : setting.Fields()) {
      const char* value = which == SettingsReset::New ? field.onNew : field.onRetrieve;
      // Null and an empty string are different here: null skips the field, while an empty string
      // is assigned and so clears a text or sets a number to 0.
      if (value != nullptr) AssignFieldText(settings, field.member, value);
    }
  }
}

// Stores a text in whichever field the member pointer names. The lambda is compiled once for each
// pointer type in the variant, and the type of the member then picks the conversion. There is no
// report of failure: a numeric field given text without digits becomes 0, and reading stops at the
// first character that does not belong, so "12 sec" stores 12.
void AssignFieldText(LoggerSettings& settings, const SettingMember& member, std::string_view text) {
  std::visit(
      [&](auto pointer) {
        // The reference is what makes the assignments below reach settings; a plain auto would
        // change a copy.
        auto& target = settings.*pointer;
        using T = std::remove_reference_t<decltype(target)>;
        // decltype of a reference is itself a reference type, hence the remove_reference above;
        // without it no branch would match Text or float. The test has to be `if constexpr`,
        // because the numeric cast in the last branch need not compile for Text.
        if constexpr (std::is_same_v<T, Text>) {
          target = Text(text);
        } else if constexpr (std::is_same_v<T, float>) {
          // ReadFloat expects a point as the decimal separator whatever the user's locale, which
          // suits the table's start values. Values beyond the float range become infinities.
          target = ReadFloat(text);
        } else {
          // Each type other than Text and float lands here, so a field of type double would lose
          // its decimals unless it got a branch of its own. ReadInteger holds the value at the
          // 32-bit limits, but the cast to a narrower T does not clamp: 300 stored in an unsigned
          // 8-bit field would become 44. The caller has to pass text that fits the field.
          target = static_cast<T>(ReadInteger(text));
        }
      },
      member);
}

}  // namespace strandix
