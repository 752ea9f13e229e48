/*
 * Loads seed data from JSON files into the database. LoadDictionarySeeds reads the class-*.json
 * files in name order, then enums.json and captions.json if present, and commits them in one
 * transaction; LoadDemoData does the same for the arrays in demo.json. Every row goes through
 * InsertSeedRow, which checks the table and its columns against the schema definitions and turns a
 * user's plain "Password" into a PassHash. Rows that conflict with existing ones are skipped, so a
 * load can run again over data that is already there. JSON errors are raised as Error with the
 * file's name.
 */
#include "sw/appserver/Seed.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "Crypto.h"
#include "DbValues.h"
#include "sw/appserver/PasswordHash.h"
#include "sw/appserver/Schema.h"
#include "sw/core/Error.h"
#include "sw/core/Text.h"
#include "sw/formats/ClassDescStream.h"

namespace sw::appserver {
namespace {

using nlohmann::json;

json ReadJson(const std::filesystem::path& file) {
  std::ifstream in(file);
  // Both a file that cannot be opened and a parse failure raise Error naming the file.
  if (!in) throw Error("cannot read the seed file " + file.string());
  try {
    return json::parse(in);
  } catch (const json::exception& e) {
    throw Error("seed file " + file.string() + ": " + e.what());
  }
}

Variant ToVariant(const json& v) {
  if (v.is_null()) return Variant::Null();
  // Booleans are stored as the texts "1" and "0", the form that flags such as IsActive are
  // compared with elsewhere.
  if (v.is_boolean()) return Variant(v.get<bool>() ? "1" : "0");
  // Integers are tested before other numbers, so 5 stays an int64 while 5.5 becomes a double.
  if (v.is_number_integer()) return Variant(v.get<std::int64_t>());
  if (v.is_number()) return Variant(v.get<double>());
  if (v.is_string()) return Variant(v.get<std::string>());
  // Arrays and objects have no column form and are refused.
  throw Error("a seed value must be a number, a text, a boolean or null");
}

// Property fields a class file may leave out.
json PropWithDefaults(const json& prop, const json& cls) {
  // The defaults are overwritten by every key the property gives (loop below). For example,
  // {"PropId": 3} gets DispOrder 3 and Visible 1 unless it sets them.
  json p = {{"TableName", cls.value("TableName", "")},
            {"Editable", 1},
            {"Visible", 1},
            {"InList", 1},
            {"InCondition", 1},
            {"InLookupList", 0},
            {"DispWidth", 12},
            {"MaxLength", 0},
            {"DispOrder", prop.value("PropId", 0)}};
  for (auto it = prop.begin(); it != prop.end(); ++it) p[it.key()] = it.value();
  // ClassID always comes from the class file, even when the property names another.
  p["ClassID"] = cls.at("ClassID");
  return p;
}

// captions.json: {"Languages": [{"LanguageType": 2, "Classes": {"2002": {"0": "Users", "1": "User ID", …}}}]}
// — per language, per class number, the caption of the class ("0") and of properties by PropId.
void LoadCaptions(DbConnection& db, const json& file, const std::string& name) {
  try {
    for (const auto& lang : file.at("Languages")) {
      const int language = lang.at("LanguageType").get<int>();
      if (language != lt_USA && language != lt_TW)
        throw Error("caption language " + IntToStr(language) + " is neither 2 nor 3");
      // Each key under Classes is a class number, and each inner key is a PropId, with "0" for the
      // class itself.
      for (auto c = lang.at("Classes").begin(); c != lang.at("Classes").end(); ++c) {
        for (auto p = c.value().begin(); p != c.value().end(); ++p) {
          InsertSeedRow(db, "tSysCaption",
                        {{"ClassID", std::stoi(c.key())},
                         {"PropId", std::stoi(p.key())},
                         {"LanguageType", language},
                         {"Caption", p.value().get<std::string>()}});
        }
      }
    }
  } catch (const json::exception& e) {
    throw Error("seed file " + name + ": " + e.what());
  } catch (const std::logic_error&) {  // std::stoi on a key that is not a number
    throw Error("seed file " + name + ": a class or property key is not a number");
  }
}

// A demo session (a row of tSysOnline) as a live one: logged in and last heard of now, under the hash of a
// token that was never handed out, so that nobody can call with it and it ends after the idle timeout like
// any session left open.
json LiveDemoSession(json row) {
  if (!row.is_object()) throw Error("a seed row of tSysOnline is not an object");
  const std::string now = NowText();
  const std::int64_t nowMs = NowMs();
  row["IsOnline"] = "1";
  // Only the hash of a fresh random token is stored, and the token is discarded, so no caller can
  // present it.
  row["TokenHash"] = HexOf(Sha256(HexOf(RandomBytes(24))));
  row["LoginMs"] = nowMs;
  row["LastCallMs"] = nowMs;
  // Times given in the seed are kept; only missing ones become now.
  if (!row.contains("LoginTime")) row["LoginTime"] = now;
  if (!row.contains("LastTime")) row["LastTime"] = now;
  return row;
}

}  // namespace

// Returns true only when a row was inserted, and false when ON CONFLICT skipped it. Throws for an
// unknown table, a row that is not an object, or a column the table lacks.
bool InsertSeedRow(DbConnection& db, const std::string& table, const json& row, int passwordIterations) {
  const TableDef* def = FindTableDef(table);
  if (def == nullptr) throw Error("unknown table \"" + table + "\" in the seed data");
  if (!row.is_object()) throw Error("a seed row of " + table + " is not an object");
  std::vector<std::string> cols;
  std::vector<Variant> values;
  for (auto it = row.begin(); it != row.end(); ++it) {
    std::string name = it.key();
    Variant value;
    // Only tUsrUser's "Password" key is hashed, and its value must be a JSON string.
    if (SameText(table, "tUsrUser") && name == "Password") {
      name = "PassHash";
      value = Variant(MakePasswordHash(it.value().get<std::string>(), passwordIterations));
    } else {
      value = ToVariant(it.value());
    }
    // Names are matched case-insensitively, and the schema's spelling of the name is the one used
    // in the statement.
    const auto col = std::find_if(def->columns.begin(), def->columns.end(),
                                  [&](const ColumnDef& c) { return SameText(c.name, name); });
    if (col == def->columns.end()) throw Error("table " + table + " has no column \"" + name + "\"");
    cols.push_back(col->name);
    values.push_back(std::move(value));
  }
  std::string sql = "INSERT INTO " + def->name + " (" + Join(cols, ", ") + ") VALUES (";
  // One placeholder per column; three columns give "?, ?, ?".
  for (std::size_t i = 0; i < cols.size(); ++i) sql += i ? ", ?" : "?";
  sql += ") ON CONFLICT DO NOTHING";
  return db.Execute(sql, values).affected > 0;
}

int LoadDictionarySeeds(DbConnection& db, const std::string& dir) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // Errors during iteration are stored in ec and checked after the loop.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (StartsWithText(name, "class-") && EndsWithText(name, ".json")) files.push_back(e.path());
  }
  if (ec) throw Error("cannot read the seed directory " + dir + ": " + ec.message());
  // Sorting makes the load order depend on file names rather than on directory order.
  std::sort(files.begin(), files.end());
  DbTransaction tx(db);
  for (const auto& f : files) {
    const json cls = ReadJson(f);
    try {
      // Props is removed because tSysClass has no such column and InsertSeedRow would refuse it.
      json header = cls;
      header.erase("Props");
      InsertSeedRow(db, "tSysClass", header);
      for (const auto& p : cls.at("Props")) InsertSeedRow(db, "tSysProp", PropWithDefaults(p, cls));
    } catch (const json::exception& e) {
      throw Error("seed file " + f.string() + ": " + e.what());
    }
  }
  const auto enums = std::filesystem::path(dir) / "enums.json";
  if (std::filesystem::exists(enums)) {
    const json e = ReadJson(enums);
    // Missing keys read as empty arrays.
    for (const auto& row : e.value("EnumValues", json::array())) InsertSeedRow(db, "tSysEnumValue", row);
    for (const auto& row : e.value("Texts", json::array())) InsertSeedRow(db, "tSysText", row);
  }
  const auto captions = std::filesystem::path(dir) / "captions.json";
  if (std::filesystem::exists(captions)) LoadCaptions(db, ReadJson(captions), captions.string());
  tx.Commit();
  // The count is of class files, not of rows inserted.
  return static_cast<int>(files.size());
}

void LoadDemoData(DbConnection& db, const std::string& dir, int passwordIterations) {
  const json demo = ReadJson(std::filesystem::path(dir) / "demo.json");
  DbTransaction tx(db);
  for (auto it = demo.begin(); it != demo.end(); ++it) {
    // Only arrays are treated as tables of rows.
    if (!it.value().is_array()) continue;  // comments and other notes
    const bool sessions = SameText(it.key(), "tSysOnline");
    for (const auto& row : it.value())
      InsertSeedRow(db, it.key(), sessions ? LiveDemoSession(row) : row, passwordIterations);
  }
  tx.Commit();
}

std::string DefaultSeedDir() {
  // A non-empty SW_SEED_DIR overrides the built-in directory.
  if (const char* env = std::getenv("SW_SEED_DIR"); env != nullptr && *env != 0) return env;
  return SW_SEED_DIR;
}

}  // namespace sw::appserver
