// Names that hold what a terminal obeys (an escape sequence, a carriage
// return, other control characters, DEL, a C1 control in UTF-8) or bytes that
// are not UTF-8, wherever they reach the tool's output: the folder or file
// named on the command line, a link's target, a file of the tree, the volume
// label, an option. Every message shows them escaped as check shows them, and
// JSON output stays JSON with them escaped its own way.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/SampleEdits.h"
#include "support/Samples.h"
#include "support/TempDir.h"
#include "tools/ToolShell.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tooltest::Outcome;
using tooltest::Quote;

struct Hostile {
  const char* what;
  std::string raw;    // what the name holds
  std::string shown;  // how a message shows it
  bool utf8;          // whether the file system's names (UTF-16 in the library) can hold it
};

const Hostile kHostiles[] = {
    {"an escape sequence", "\x1b[31m", "\\x1b[31m", true},
    {"a carriage return", "\r", "\\r", true},
    {"a bell and SOH", "\x07\x01", "\\x07\\x01", true},
    {"a newline", "\nFAKE", "\\nFAKE", true},
    {"DEL", "\x7f", "\\x7f", true},
    {"a C1 CSI in UTF-8",
     "\xc2\x9b"
     "31m",
     "\\xc2\\x9b31m", true},
    {"bytes that are not UTF-8", "\xff\xfe", "\\xff\\xfe", false},
};

// The offset of the first byte of `text` that a terminal may obey or cannot
// decode: a C0 control other than the line end, DEL, a C1 control in UTF-8, or
// a byte that is not part of valid UTF-8; npos when there is none. Written
// here on its own, without the tool's escaping.
std::size_t RawControl(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if ((c < 0x20 && c != '\n') || c == 0x7F) return i;
      ++i;
      continue;
    }
    const std::size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return i;
    std::uint32_t code = c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return i;
      code = (code << 6) | (next & 0x3F);
    }
    const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF || code <= 0x9F) return i;
    i += length;
  }
  return std::string::npos;
}

// One run of the tool: its arguments (or a bash script that runs it, whose
// stdout is an image and not looked at), and the escaped text its messages
// must hold; a run with none only must not pass the hostile text on raw.
struct ToolRun {
  ToolRun(std::vector<std::string> toolArgs, std::string namedText = "")
      : args(std::move(toolArgs)), named(std::move(namedText)) {}
  static ToolRun Script(std::string bash, std::string namedText) {
    ToolRun run({}, std::move(namedText));
    run.script = std::move(bash);
    return run;
  }
  std::vector<std::string> args;
  std::string named;
  std::string script;
};

class HostileTextTest : public testsupport::SampleFolderTest {
 protected:
  Outcome RunTool(const ToolRun& run) {
    std::string script = run.script;
    if (script.empty()) {
      script = tooltest::ToolCommand();
      for (const std::string& arg : run.args) script += " " + Quote(arg);
    }
    const std::string n = std::to_string(counter_++);
    return tooltest::RunBash(script, temp_.path() / ("out" + n), temp_.path() / ("err" + n));
  }
  // `sample` copied to `to` (a native path, whatever bytes it holds).
  fs::path Copy(const fs::path& to) {
    testsupport::CopySample(Sample("pal-nomenu"), to);
    return to;
  }

  testsupport::TempDir temp_;
  int counter_ = 0;
};

TEST_F(HostileTextTest, EveryMessageShowsHostileTextEscaped) {
  for (std::size_t h = 0; h < std::size(kHostiles); ++h) {
    const Hostile& hostile = kHostiles[h];
    SCOPED_TRACE(hostile.what);
    const std::string name = "n" + hostile.raw + "m";
    const std::string shown = "n" + hostile.shown + "m";
    const fs::path base = temp_.path() / ("case" + std::to_string(h));
    fs::create_directories(base);
    const fs::path good = Copy(base / "good");
    const std::string iso = (base / "x.iso").string();
    const std::string svg = (base / "m.svg").string();
    std::vector<ToolRun> runs;

    // The folder argument, which names nothing.
    const std::string missing = (base / ("missing-" + name)).string();
    for (const std::vector<std::string>& args : {std::vector<std::string>{"check", missing},
                                                 {"plan", missing},
                                                 {"map", missing, "-o", svg},
                                                 {"image", missing, "-o", iso},
                                                 {"size", missing},
                                                 {"mkisofs", "-quiet", "-o", iso, missing},
                                                 {"verify", missing}}) {
      runs.push_back({args, "missing-" + shown});
    }
    // The VIDEO_TS folder itself given, under a folder so named.
    const fs::path parent = base / ("v-" + name);
    fs::create_directory(parent);
    fs::copy(good / "VIDEO_TS", parent / "VIDEO_TS", fs::copy_options::recursive);
    for (const char* command : {"check", "size"}) {
      runs.push_back({{command, (parent / "VIDEO_TS").string()}, "v-" + shown});
    }
    runs.push_back({{"mkisofs", "-quiet", "-print-size", (parent / "VIDEO_TS").string()}, "v-" + shown});
    // The output named so: written, or in a folder that is not there.
    runs.push_back({{"image", good.string(), "-o", (base / (name + ".iso")).string()}, shown});
    runs.push_back({{"image", good.string(), "-o", (base / ("nodir-" + name) / "x.iso").string()}, "nodir-" + shown});
    runs.push_back({{"map", good.string(), "-o", (base / ("nodir-" + name) / "m.svg").string()}, "nodir-" + shown});
    runs.push_back(
        {{"mkisofs", "-quiet", "-o", (base / ("nodir-" + name) / "x.iso").string(), good.string()}, "nodir-" + shown});
    // The volume label.
    runs.push_back({{"image", good.string(), "-o", iso, "-V", name}, shown});
    // Options and values the command line refuses.
    runs.push_back({{"check", good.string(), "--" + name}, shown});
    runs.push_back({{"image", good.string(), "-o", iso, "--media", name}, shown});
    runs.push_back({{"mkisofs", "-" + name, good.string()}, shown});
    runs.push_back({{"verify", iso, "--layer-break", name}, shown});

    if (hostile.utf8) {
      // A link out of the folder, to a decoy of the test's own.
      const fs::path linked = Copy(base / "linked");
      fs::create_directory(base / ("out-" + name));
      std::ofstream(base / ("out-" + name) / "secret") << "secret";
      fs::create_symlink(base / ("out-" + name) / "secret", linked / "AUDIO_TS" / "link");
      for (const std::vector<std::string>& args : {std::vector<std::string>{"check", linked.string()},
                                                   {"plan", linked.string()},
                                                   {"map", linked.string(), "-o", svg},
                                                   {"image", linked.string(), "-o", iso},
                                                   {"image", linked.string(), "-o", iso, "--uppercase"},
                                                   {"size", linked.string()},
                                                   {"mkisofs", "-quiet", "-o", iso, linked.string()}}) {
        runs.push_back({args, "out-" + shown});
      }
      // A link followed on request to what no disc holds.
      const fs::path piped = Copy(base / "piped");
      ASSERT_EQ(mkfifo((base / ("fifo-" + name)).c_str(), 0600), 0);
      fs::create_symlink(base / ("fifo-" + name), piped / "AUDIO_TS" / "pipe");
      runs.push_back({{"image", piped.string(), "-o", iso, "--follow-links"}, "fifo-" + shown});
      runs.push_back({{"size", piped.string(), "--follow-links"}, "fifo-" + shown});
      // A file of the tree so named: the plan names it, the image's notes may.
      const fs::path named = Copy(base / "named");
      std::ofstream(named / "AUDIO_TS" / name) << "notes";
      runs.push_back({{"plan", named.string()}, shown});
      runs.push_back({{"check", named.string()}, ""});
      runs.push_back({{"image", named.string(), "-o", iso}, ""});
      runs.push_back({{"verify", iso, "--against", named.string()}, ""});
      // A file that is cut short while the image goes to a pipe: the copy fails naming it.
      const fs::path changing = Copy(base / "changing");
      const fs::path big = changing / "AUDIO_TS" / name;
      std::ofstream(big, std::ios::binary).close();
      fs::resize_file(big, std::uint64_t{64} << 20);  // sparse
      runs.push_back(ToolRun::Script(tooltest::ToolCommand() + " image " + Quote(changing.string()) +
                                         " -o - | { head -c 8388608 >/dev/null; truncate -s 1M " + Quote(big.string()) +
                                         "; cat >/dev/null; }; exit ${PIPESTATUS[0]}",
                                     shown));
    }

    for (const ToolRun& run : runs) {
      std::string joined = run.script;
      for (const std::string& arg : run.args) joined += (joined.empty() ? "" : " ") + arg;
      SCOPED_TRACE(joined);
      const Outcome outcome = RunTool(run);
      const std::string output = (run.script.empty() ? outcome.out : "") + outcome.err;
      const std::size_t raw = RawControl(output);
      EXPECT_EQ(raw, std::string::npos) << "a raw byte "
                                        << (raw < output.size() ? +static_cast<unsigned char>(output[raw]) : 0)
                                        << " at " << raw << " of\n"
                                        << output;
      EXPECT_EQ(output.find(name), std::string::npos) << output;
      if (!run.named.empty()) {
        EXPECT_NE(output.find(run.named), std::string::npos) << run.named << " in\n" << output;
      }
      EXPECT_EQ(output.find("terminate called"), std::string::npos) << output;
    }
  }
}

// JSON keeps the names exactly (as far as UTF-8 holds them), with every control
// character escaped: the output parses, and holds no raw control byte.
TEST_F(HostileTextTest, JsonHoldsHostileNamesEscaped) {
  for (std::size_t h = 0; h < std::size(kHostiles); ++h) {
    const Hostile& hostile = kHostiles[h];
    if (!hostile.utf8) continue;
    SCOPED_TRACE(hostile.what);
    const std::string name = "n" + hostile.raw + "m";
    const fs::path base = temp_.path() / ("json" + std::to_string(h));
    fs::create_directories(base);
    const fs::path named = Copy(base / name);
    std::ofstream(named / "AUDIO_TS" / name) << "notes";
    const fs::path iso = base / "x.iso";
    ASSERT_EQ(RunTool({{"image", named.string(), "-o", iso.string()}}).status, 0);

    const Outcome plan = RunTool({{"plan", named.string(), "--json"}});
    const Outcome verify = RunTool({{"verify", iso.string(), "--json", "--against", named.string()}});
    const Outcome missing = RunTool({{"verify", (base / ("missing-" + name)).string(), "--json"}});
    const Outcome progress = RunTool({{"image", named.string(), "-o", iso.string(), "--progress=json"}});
    for (const Outcome* run : {&plan, &verify, &missing, &progress}) {
      const std::string& text = run == &progress ? run->err : run->out;
      EXPECT_EQ(RawControl(text), std::string::npos) << text;
    }
    const json planned = json::parse(plan.out);
    EXPECT_EQ(planned["folder"], named.string());
    bool listed = false;
    for (const json& item : planned["items"]) listed = listed || item["path"] == "/AUDIO_TS/" + name;
    EXPECT_TRUE(listed) << plan.out;
    const json verified = json::parse(verify.out);
    listed = false;
    for (const json& file : verified["files"]) listed = listed || file["path"] == "/AUDIO_TS/" + name;
    EXPECT_TRUE(listed) << verify.out;
    EXPECT_EQ(json::parse(missing.out)["image"], (base / ("missing-" + name)).string());
    std::istringstream lines(progress.err);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("videodvd: ", 0) != 0) {
        EXPECT_TRUE(json::accept(line)) << line;
      }
    }
  }
}

}  // namespace
