// render: one base configuration and per-station values. The base (a setup file or its JSON form)
// is taken into the JSON form, each overlay is applied to it as a JSON merge patch (RFC 7386), each
// --set assigns one value by its path, and the result is opened over a new configuration as File
// Open would open it and written as File Save writes it (or as JSON).

#include <charconv>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stack>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/CliSession.h"
#include "app/cli/Commands.h"
#include "app/cli/ConfigurationJson.h"
#include "app/cli/ConfigurationSchema.h"
#include "app/cli/JsonSchemaCheck.h"
#include "model/ChannelSchemas.h"
#include "model/FieldRules.h"
#include "model/Numbers.h"
#include "model/SettingsRegistry.h"
#include "script/ScriptWriter.h"
#include "script/SetupFile.h"

namespace strandix {

namespace {

using json = nlohmann::ordered_json;

// A configuration is four levels deep; anything much deeper is not one, and refusing it keeps the
// recursive merge and copy of a hostile overlay from exhausting the stack.
constexpr std::size_t kMaxOverlayDepth = 16;

struct RenderOptions {
  std::string base;
  std::vector<std::string> overlays;
  std::vector<std::string> assignments;  // PATH=VALUE
  std::string output;
  bool json = false;
};

std::size_t NestingDepth(const json& value) {
  std::size_t deepest = 0;
  std::stack<std::pair<const json*, std::size_t>> pending;
  pending.emplace(&value, 1);
  while (!pending.empty()) {
    const auto [node, depth] = pending.top();
    pending.pop();
    deepest = std::max(deepest, depth);
    if (depth > kMaxOverlayDepth) break;
    if (node->is_structured()) {
      for (const json& member : *node) pending.emplace(&member, depth + 1);
    }
  }
  return deepest;
}

std::optional<json> ReadOverlay(CliContext& context, const std::string& path) {
  std::string bytes;
  if (const std::error_code error = ReadFileBytes(path, bytes)) {
    context.Fail(kExitUsage, "cannot read '" + path + "': " + error.message());
    return std::nullopt;
  }
  std::string error;
  std::optional<json> patch = ParseJsonText(bytes, error);
  if (!patch) {
    context.Fail(kExitUsage, "cannot read '" + path + "': not valid JSON: " + error);
  } else if (NestingDepth(*patch) > kMaxOverlayDepth) {
    context.Fail(kExitUsage, "cannot read '" + path + "': nested deeper than a configuration can be");
    patch.reset();
  }
  return patch;
}

// One --set: the place it names in the JSON form and the value, read as that field's type.
struct Assignment {
  std::string path;
  json::json_pointer pointer;
  json value;
};

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool IsLeaf(const json& schema) {
  const std::string type = schema.value("type", "");
  return type == "string" || type == "integer" || type == "number";
}

// Walks the schema along the path; the leaf's schema, or nothing with the problem named.
const json* ResolvePath(const json& schema, const std::string& path, json::json_pointer& pointer,
                        std::string& problem) {
  const json* node = &schema;
  std::string walked;
  for (const std::string& part : Split(path, '.')) {
    walked += (walked.empty() ? "" : ".") + part;
    if (node->contains("properties")) {
      if (!(*node)["properties"].contains(part)) {
        problem = walked + ": unknown name";
        return nullptr;
      }
      node = &(*node)["properties"][part];
    } else if (node->contains("items") && node->contains("maxItems")) {
      const std::size_t rows = (*node)["maxItems"].get<std::size_t>();
      std::size_t index = rows;
      const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), index);
      if (part.empty() || error != std::errc() || end != part.data() + part.size() || index >= rows) {
        problem = walked + ": no such row (rows are counted from 0 to " + std::to_string(rows - 1) + ")";
        return nullptr;
      }
      node = &(*node)["items"];
    } else if (IsLeaf(*node)) {
      problem = walked + ": unknown name";
      return nullptr;
    } else {
      problem = walked + ": not read from a configuration (ignored when read)";
      return nullptr;
    }
    pointer /= part;
  }
  if (!IsLeaf(*node)) {
    problem = path + ": names a group of values; give the path of one value";
    return nullptr;
  }
  return node;
}

// VALUE as the field's type: a text as it stands, a number only when the whole of it is one.
std::optional<json> ValueOfType(const json& schema, const std::string& text) {
  const std::string type = schema["type"].get<std::string>();
  if (type == "string") return json(text);
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (type == "integer") {
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    if (text.empty() || error != std::errc() || end != last) return std::nullopt;
    return json(number);
  }
  double number = 0;
  const auto [end, error] = std::from_chars(first, last, number);
  if (text.empty() || error != std::errc() || end != last || !std::isfinite(number)) return std::nullopt;
  return json(number);
}

std::optional<Assignment> ReadAssignment(CliContext& context, const json& schema, const std::string& text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) {
    context.Fail(kExitUsage, "--set expects PATH=VALUE, not '" + text + "'");
    return std::nullopt;
  }
  Assignment assignment;
  assignment.path = text.substr(0, equals);
  std::string problem;
  const json* leaf = ResolvePath(schema, assignment.path, assignment.pointer, problem);
  if (leaf == nullptr) {
    context.Fail(kExitUsage, problem);
    return std::nullopt;
  }
  std::optional<json> value = ValueOfType(*leaf, text.substr(equals + 1));
  if (!value || !CheckAgainstSchema(*leaf, *value).empty()) {
    context.Fail(kExitUsage, assignment.path + ": expected " + ExpectedWords(*leaf));
    return std::nullopt;
  }
  assignment.value = std::move(*value);
  return assignment;
}

// ---- warnings on the rendered configuration ----

void Warn(CliContext& context, const std::string& path, const std::string& text) {
  context.err << "strandix-cli: warning: " << path << ": " << text << '\n';
}

void WarnRuleMessages(CliContext& context, const std::string& path, CheckedField field, std::string_view text) {
  for (FieldMessage message : CheckField(field, text)) {
    for (std::size_t at = message.text.find("\r\n"); at != std::string::npos; at = message.text.find("\r\n")) {
      message.text.replace(at, 2, " ");
    }
    Warn(context, path, message.text);
  }
}

// The fields the pages check, by their place in the configuration.
struct SettingRule {
  CheckedField field;
  SettingMember member;
};
const std::array<SettingRule, 5> kSettingRules{{{CheckedField::SystemName, &LoggerSettings::name},
                                                {CheckedField::SystemMeasInterval, &LoggerSettings::measInterval},
                                                {CheckedField::SystemMeasDelay, &LoggerSettings::measDelay},
                                                {CheckedField::SystemLogInterval, &LoggerSettings::logInterval},
                                                {CheckedField::ModemInterval, &LoggerSettings::modemInterval}}};

template <typename Row>
struct ColumnRule {
  CheckedField field;
  Text Row::*member;
};
const std::array<ColumnRule<EwsChannel>, 5> kEwsRules{{{CheckedField::EwsMeasInterval, &EwsChannel::measInterval},
                                                       {CheckedField::EwsLogInterval, &EwsChannel::logInterval},
                                                       {CheckedField::EwsModemInterval, &EwsChannel::modemInterval},
                                                       {CheckedField::EwsAlarm, &EwsChannel::alarm},
                                                       {CheckedField::EwsUnits, &EwsChannel::units}}};
const std::array<ColumnRule<OutputChannel>, 1> kOutputRules{{{CheckedField::OutputAlias, &OutputChannel::alias}}};

template <typename Row, std::size_t N, std::size_t R>
void WarnColumns(CliContext& context, const char* part, const TableSchema<Row>& schema,
                 const std::array<Row, N>& table, const std::array<ColumnRule<Row>, R>& rules) {
  for (const ColumnRule<Row>& rule : rules) {
    std::string_view name;
    for (const Column<Row>& column : schema.columns) {
      if (column.member == ColumnMember<Row>(rule.member)) name = column.jsonName;
    }
    for (std::size_t n = 0; n < N; ++n) {
      WarnRuleMessages(context, std::string(part) + "." + std::to_string(n) + "." + std::string(name), rule.field,
                       table[n].*rule.member);
    }
  }
}

// Every value the field rules flag, as the setup file holds it; the file is written all the same.
void WarnFlaggedFields(CliContext& context, const LoggerConfiguration& config) {
  for (const SettingRule& rule : kSettingRules) {
    const Setting* setting = SettingOfField(rule.member);
    if (setting == nullptr) continue;
    for (const SettingField& field : setting->Fields()) {
      if (field.member != rule.member) continue;
      WarnRuleMessages(context, "settings." + std::string(field.jsonName), rule.field,
                       SettingValue(*setting, setting->form, config.settings));
    }
  }
  WarnColumns(context, "outputs", kOutputTable, config.outputs, kOutputRules);
  WarnColumns(context, "ews", kEwsTable, config.ews, kEwsRules);
}

// A value a setup file cannot carry as given: one it does not carry at all, or one File Open reads
// back otherwise ("  x" as "x", a fourth decimal of Vref). Numbers are held as 32-bit floats.
void WarnValuesNotKept(CliContext& context, const std::vector<Assignment>& assignments, const json& rendered) {
  for (const Assignment& assignment : assignments) {
    const json& kept = rendered.at(assignment.pointer);
    const bool numbers = kept.is_number_float() && assignment.value.is_number();
    if (numbers ? static_cast<float>(kept.get<double>()) == static_cast<float>(assignment.value.get<double>())
                : kept == assignment.value) {
      continue;
    }
    Warn(context, assignment.path,
         "a setup file cannot carry " + assignment.value.dump() + "; the configuration holds " +
             (numbers ? FormatGeneral7(kept.get<double>()) : kept.dump()));
  }
}

// False, with each problem reported by its path, when the form is not a valid configuration.
bool ReportProblems(CliContext& context, const json& form) {
  const std::vector<SchemaProblem> problems = CheckConfigurationForm(form);
  for (const SchemaProblem& problem : problems) context.Fail(kExitUsage, "the rendered configuration: " + problem.Text());
  return problems.empty();
}

void RunRender(CliContext& context, const RenderOptions& options) {
  CliSession session(context);
  if (!session.NewAndOpen(options.base)) return;
  json form = ConfigurationToJson(*session.Configuration().Lock());

  for (const std::string& path : options.overlays) {
    const std::optional<json> patch = ReadOverlay(context, path);
    if (!patch) return;
    form.merge_patch(*patch);
  }

  // The overlays must leave a configuration, so that every path of a --set has its place.
  if (!ReportProblems(context, form)) return;
  static const json schema = ConfigurationSchema();
  std::vector<Assignment> assignments;
  for (const std::string& text : options.assignments) {
    std::optional<Assignment> assignment = ReadAssignment(context, schema, text);
    if (!assignment) return;
    form[assignment->pointer] = assignment->value;
    assignments.push_back(std::move(*assignment));
  }
  if (!ReportProblems(context, form)) return;

  session.OpenForm(form);
  {
    auto config = session.Configuration().Lock();
    WarnValuesNotKept(context, assignments, ConfigurationToJson(*config));
    WarnFlaggedFields(context, *config);
  }
  session.Write(options.output, options.json);
}

}  // namespace

void AddRenderCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<RenderOptions>();
  CLI::App* command = app.add_subcommand(
      "render",
      "Make one station's configuration from a base and per-station values: BASE (a setup file or its JSON "
      "form), each --overlay applied as a JSON merge patch (RFC 7386) in order, then each --set; write it as "
      "File Save does (or as JSON). A value the page's field rules would flag is written all the same, with a "
      "warning naming its path");
  command->add_option("BASE", options->base, "The base configuration: a setup file or its JSON form")->required();
  command->add_option("--overlay", options->overlays,
                      "A JSON merge patch applied to the base's JSON form (repeatable, applied in order)")
      ->option_text("FILE")
      ->allow_extra_args(false);
  command->add_option("--set", options->assignments,
                      "Set one value by its path in the JSON form, rows counted from 0, VALUE read as the field's "
                      "type (settings.name=STATION7, analog.2.measure=0, smsNumbers.0=+41790000001); repeatable, "
                      "after the overlays")
      ->option_text("PATH=VALUE")
      ->allow_extra_args(false);
  command->add_option("-o,--output", options->output,
                      "Write to this file instead of standard output (\"-\": standard output)")
      ->option_text("OUT");
  command->add_flag("--json", options->json, "Write the configuration as JSON instead of a setup file");
  command->callback([&context, options] { RunRender(context, *options); });
}

}  // namespace strandix
