#pragma once
// The configuration of one logger: every channel table and setting, as plain records.
//
// Texts hold exactly what a page shows ("2500", "BIP", "COM1"). They are UTF-8 encoded
// std::strings; the script writer and the send job turn each code point 0..255 into the
// byte of the same value (see Text.h). Flags are 32-bit integers that count as set only
// when they hold 1.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace strandix {

using Text = std::string;
using Flag = std::int32_t;

inline constexpr int kAnalogRows = 20;
inline constexpr int kFixedRangeAnalogRows = 8;  // AIN1..AIN8 have a fixed 2500 mV range
inline constexpr int kDigitalRows = 8;
inline constexpr int kInternalRows = 24;
inline constexpr int kSerialRows = 8;
inline constexpr int kOutputRows = 32;
inline constexpr int kPolynomialRows = 16;
inline constexpr int kEwsRows = 16;
inline constexpr int kSmsNumbers = 16;
inline constexpr int kMaxComPort = 255;
inline constexpr int kSensorEntries = 50;
inline constexpr int kSensorChannels = 20;
inline constexpr int kSerialDriverEntries = 512;

struct AnalogChannel {
  Flag measure = 0;
  Flag ratio = 0;   // rows 9..20
  Flag vect = 0;    // rows 1..8
  Text range;       // "2500", "1250", "625", "312", "156", "78", "39", "19"; rows 9..20
  Text polarity;    // "BIP" or "UNIP"; rows 9..20
  Text sensor;
  Text poly;        // "P1".."P16"
  Text output;      // "O0".."O32"

  bool operator==(const AnalogChannel&) const = default;
};

struct DigitalChannel {
  Flag measure = 0;
  Text type;        // "FREQ", "COUNT" or "TIME"
  Text sensor;
  Text poly;
  Text output;

  bool operator==(const DigitalChannel&) const = default;
};

struct InternalChannel {
  Text source;      // the logger-internal quantity this row carries
  Text poly;
  Text output;
  Text input1;      // "0" or "O1".."O32"
  Text input2;

  bool operator==(const InternalChannel&) const = default;
};

struct SerialChannel {
  Flag measure = 0;
  Text comPort;     // "COM1" or "COM2"
  Text baud;
  Text dataBits;    // "7" or "8"
  Text parity;      // "None", "Even" or "Odd"
  Text stopBits;    // "1" or "2"
  Text driver;
  Text address;

  bool operator==(const SerialChannel&) const = default;
};

struct OutputChannel {
  Text input;       // "0", "A3", "A3_PT100", "D2_RAIN", "I15_TD", "S1_TEMP", ...
  Flag min = 0;
  Flag max = 0;
  Flag sdev = 0;
  Flag vect = 0;
  Text poly;
  Text alias;

  bool operator==(const OutputChannel&) const = default;
};

struct Polynomial {
  float a0 = 0.0f;
  float a1 = 0.0f;
  float a2 = 0.0f;
  float a3 = 0.0f;

  bool operator==(const Polynomial&) const = default;
};

struct EwsChannel {
  Text input;
  Text type;        // "NONE", "MORE", "LESS", ...
  Text measInterval;
  Text logInterval;
  Text modemInterval;
  Text alarm;
  Text units;
  std::array<Flag, kSmsNumbers> notify{};  // notify[k]: send to phone number T(k+1)

  bool operator==(const EwsChannel&) const = default;
};

// The SMS phone numbers T1..T16; index k holds T(k+1).
using SmsNumbers = std::array<Text, kSmsNumbers>;

struct LoggerSettings {
  Text serialNumber;
  Text firmware;
  Text name;
  std::int32_t measInterval = 0;
  std::uint8_t measDelay = 0;
  std::int32_t logInterval = 0;
  std::int32_t repInterval = 0;
  float vref = 0.0f;
  Text serial1;
  Text serial2;
  Text dataFormat;
  Flag rs485 = 0;
  Text rs485Address;
  Flag ewsEnabled = 0;
  Text dateDay;
  Text dateMonth;
  Text dateYear;
  Text timeHour;
  Text timeMinute;
  Text timeSecond;
  Text displaySize;
  float modemInterval = 0.0f;
  std::uint32_t modemOnHour = 0;
  std::uint32_t modemOnMinute = 0;
  std::uint32_t modemOnDuration = 0;
  std::int32_t timeZone = 0;
  Text modemPin;
  Text modemNumber;
  Text apn;
  Text ip;
  Text emailFrom;
  Text emailTo;
  Text userName;
  Text password;
  Text timeServer;
  Text modemMode;   // "EMAIL" or "FTP"
  Text attachment;  // "0" or "1"
  Text networkType;
  Text networkOperator;
  Text smsCenter;
  Text ipConnect;
  Text ipConfig;
  Text userNameConfig;
  Text passwordConfig;
  Text userNameApn;
  Text passwordApn;
  Text latitude;
  Text longitude;
  Text altitude;
  Text psLevel;
  Text reportFile;
  Text modemDebug;
  Text ip2;
  Text userName2;
  Text password2;
  Text wmoId;
  Text ipReport;
  Text reportServerType;
  Text dataFormat2;
  Text security;    // "0" or "1"
  Text securePassword;

  bool operator==(const LoggerSettings&) const = default;
};

// The PC bit rates a link may use (the "PC COM" panel's list), in bit/s.
inline constexpr std::array<const char*, 7> kPcBitRates = {"1200",  "2400",  "9600", "19200",
                                                           "38400", "57600", "115200"};

// The PC side of the link; never part of a script.
struct PcLinkSettings {
  Text comPort;     // "COM" followed by the port number
  Text pcBaud;
  Text deviceName;
  Flag setSystemTime = 0;
  Flag setTime = 0;
  // Indexed by port number 1..255; entry 0 is never set.
  std::array<Flag, kMaxComPort + 1> comPortAvailable{};

  bool operator==(const PcLinkSettings&) const = default;
};

struct SensorEntry {
  Text kind;        // "analog" or "digital"
  Text name;
  Text polarity;
  Text range;       // "2500mV", "1250mV", "635mV", ...
  Text digitalType;
  Flag ratio = 0;
  Flag vect = 0;
  float a0 = 0.0f;
  float a1 = 0.0f;
  float a2 = 0.0f;
  float a3 = 0.0f;
  std::array<Flag, kSensorChannels> channels{};  // channels[n-1]: offered for input row n

  bool operator==(const SensorEntry&) const = default;
};

// Up to 50 entries in file order; an entry with an empty name ends the list.
using SensorCatalogue = std::array<SensorEntry, kSensorEntries>;

struct SerialDriverEntry {
  std::int32_t number = 0;   // 0 ends the list
  std::int32_t isDriver = 0; // 1: a driver; 0: a value of the nearest driver above
  Text name;

  bool operator==(const SerialDriverEntry&) const = default;
};

using SerialDriverList = std::array<SerialDriverEntry, kSerialDriverEntries>;

struct LoggerConfiguration {
  std::array<AnalogChannel, kAnalogRows> analog;
  std::array<DigitalChannel, kDigitalRows> digital;
  std::array<InternalChannel, kInternalRows> internal;
  std::array<SerialChannel, kSerialRows> serial;
  std::array<OutputChannel, kOutputRows> outputs;
  std::array<Polynomial, kPolynomialRows> polynomials;
  std::array<EwsChannel, kEwsRows> ews;
  SmsNumbers smsNumbers;
  LoggerSettings settings;
  PcLinkSettings pcLink;
  SensorCatalogue sensors;
  SerialDriverList serialDrivers;

  bool operator==(const LoggerConfiguration&) const = default;
};

struct DeviceModel {
  std::string_view code;
  std::string_view name;
};

// The logger models, by the two-digit code in characters 5 and 6 of a serial number.
extern const std::array<DeviceModel, 13> kDeviceModels;

// Writes the values of a new configuration into every field that has one.
void ResetToDefaults(LoggerConfiguration& config);

// Writes the values a retrieve starts from, before the logger's replies overwrite them.
void ApplyRetrieveBaseline(LoggerConfiguration& config);

// The model name for a serial number, or nothing when its code names no model.
std::optional<Text> ModelNameForSerial(std::string_view serialNumber);

}  // namespace strandix
