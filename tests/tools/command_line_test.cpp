// The tool's command line as conventional parsers read one: values never taken
// from the command's own options, each option once, `--` ending the options,
// help per command. ParseCommandLine is pure, so the cases run without a folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/CommandLine.h"

namespace {

using videodvd_tool::ParseCommandLine;
using Outcome = videodvd_tool::ParsedCommandLine::Outcome;

TEST(CommandLineTest, UsageErrorsNameWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"image", "D", "-o", "--force"}, "-o needs a file name, not the option '--force'"},
      {{"image", "D", "-o", "a.iso", "-o", "b.iso"}, "'-o' given more than once"},
      {{"image", "D", "-o", "x.iso", "-V", "-h"}, "-V needs a label, not the option '-h'"},
      {{"image", "D", "-o", "x.iso", "-V", "--help"}, "-V needs a label, not the option '--help'"},
      {{"image", "D", "-o", "x.iso", "-V", ""}, "-V needs a label"},
      {{"image", "D", "-o"}, "-o needs a file name"},
      {{"image", "D", "-o", "x.iso", "--force", "--force"}, "'--force' given more than once"},
      {{"image", "D", "-o", "x.iso", "--media", "dvd10"},
       "unknown medium 'dvd10' (dvd5, dvd9, dvd-r, dvd+r, dvd-rw, dvd+rw, dvd-r-dl or dvd+r-dl)"},
      {{"image", "D", "-o", "x.iso", "--progress=xml"}, "unknown progress form 'xml' (json, bar or none)"},
      {{"verify", "d.iso", "--progress=xml"}, "unknown progress form 'xml' (json, bar or none)"},
      {{"verify", "d.iso", "--progress"}, "--progress needs json, bar or none"},
      {{"plan", "D", "--layer0-sectors", "2000000"},
       "--layer0-sectors is for dual-layer media (--media dvd+r-dl, dvd-r-dl or dvd9)"},
      {{"plan", "D", "--media", "dvd+r-dl", "--layer0-sectors", "2e6"},
       "--layer0-sectors needs a number of sectors from 1 to 4,173,824, not '2e6'"},
      {{"map", "D", "-o", "m.svg", "--media", "dvd-r-dl", "--layer0-sectors", "4171713"},
       "--layer0-sectors needs a number of sectors from 1 to 4,171,712, not '4171713'"},
      {{"plan", "D", "--media", "dvd9", "--layer0-sectors", "0"},
       "--layer0-sectors needs a number of sectors from 1 to 4,173,824, not '0'"},
      {{"image", "D", "-o", "x.iso", "--layer-break", "1024"},
       "--layer-break is for dual-layer media (--media dvd+r-dl, dvd-r-dl or dvd9)"},
      // A single-layer medium with a layer break: refused alike by image, plan and verify.
      {{"image", "D", "-o", "x.iso", "--media", "dvd5", "--layer-break", "16"},
       "--layer-break is for dual-layer media (--media dvd+r-dl, dvd-r-dl or dvd9)"},
      {{"verify", "x.iso", "--media", "dvd5", "--layer-break", "16"},
       "--layer-break is for dual-layer media (--media dvd+r-dl, dvd-r-dl or dvd9)"},
      {{"plan", "D", "--media", "dvd5", "--layer0-sectors", "100"},
       "--layer0-sectors is for dual-layer media (--media dvd+r-dl, dvd-r-dl or dvd9)"},
      {{"verify", "x.iso", "--media", "dvd+r", "--layer0-sectors", "100"},
       "--layer0-sectors is for dual-layer media (--media dvd+r-dl, dvd-r-dl or dvd9)"},
      {{"image", "D", "-o", "x.iso", "--media", "dvd+r", "--non-seamless-break"},
       "--non-seamless-break is for dual-layer media (--media dvd+r-dl, dvd-r-dl or dvd9)"},
      {{"image", "D", "-o", "x.iso", "--media", "dvd+r-dl", "--layer-break", "-5"},
       "--layer-break needs auto or a sector, not '-5'"},
      {{"image", "D", "-o", "x.iso", "--media", "dvd+r-dl", "--layer-break"}, "--layer-break needs auto or a sector"},
      {{"plan", "D", "--layer-break", "auto"}, "unknown option '--layer-break' for plan"},
      {{"size", "D", "--non-seamless-break"}, "unknown option '--non-seamless-break' for size"},
      {{"image", "--", "D", "-o", "x.iso"}, "more than one folder given"},
      {{"size", "D", "--json", "--bytes"}, "--json and --bytes exclude each other"},
      {{"size", "D", "-o", "x.iso"}, "unknown option '-o' for size"},
      {{"check", "D", "--force"}, "unknown option '--force' for check"},
      {{"plan"}, "plan needs a FOLDER"},
      {{"--strict", "check"}, "unknown option '--strict' before the command"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += " [" + arg + "]";
    SCOPED_TRACE(shown);
    const videodvd_tool::ParsedCommandLine parsed = ParseCommandLine(c.args);
    EXPECT_EQ(parsed.outcome, Outcome::Usage);
    EXPECT_EQ(parsed.text, c.message);
  }
}

TEST(CommandLineTest, WhatConventionalParsersAcceptIsRead) {
  const videodvd_tool::ParsedCommandLine dashes = ParseCommandLine({"check", "--strict", "--", "-odd folder"});
  ASSERT_EQ(dashes.outcome, Outcome::Run) << dashes.text;
  EXPECT_EQ(dashes.options.folder, "-odd folder");
  EXPECT_TRUE(dashes.options.strict);

  const videodvd_tool::ParsedCommandLine image = ParseCommandLine(
      {"image", "-o", "-", "--media=dvd9", "D", "-V", "-x-", "--progress", "json", "--uppercase", "--follow-links"});
  ASSERT_EQ(image.outcome, Outcome::Run) << image.text;
  EXPECT_EQ(image.options.command, "image");
  EXPECT_EQ(image.options.folder, "D");
  EXPECT_EQ(image.options.output, "-");
  EXPECT_EQ(image.options.media, "dvd9");
  EXPECT_EQ(image.options.label, "-x-") << "a value that is none of the command's options is a value";
  EXPECT_EQ(image.options.progress, videodvd_tool::ProgressForm::Json);
  EXPECT_TRUE(image.options.upperCase);
  EXPECT_TRUE(image.options.followLinks);
  EXPECT_FALSE(image.options.force);

  const videodvd_tool::ParsedCommandLine verify = ParseCommandLine({"verify", "/dev/sr0", "--progress=bar"});
  ASSERT_EQ(verify.outcome, Outcome::Run) << verify.text;
  EXPECT_EQ(verify.options.progress, videodvd_tool::ProgressForm::Bar);

  const videodvd_tool::ParsedCommandLine rooted = ParseCommandLine({"map", "/dvd/disc", "-o", "/dvd/map.svg"});
  ASSERT_EQ(rooted.outcome, Outcome::Run) << rooted.text;
  EXPECT_EQ(rooted.options.folder, "/dvd/disc") << "a path from the root, not an option, on every system";
  EXPECT_EQ(rooted.options.output, "/dvd/map.svg");

  const videodvd_tool::ParsedCommandLine layered =
      ParseCommandLine({"image", "D", "-o", "x.iso", "--media", "dvd+r-dl", "--layer0-sectors=2084000", "--layer-break",
                        "1040000", "--non-seamless-break"});
  ASSERT_EQ(layered.outcome, Outcome::Run) << layered.text;
  EXPECT_EQ(layered.options.media, "dvd+r-dl");
  EXPECT_EQ(layered.options.layer0Sectors, 2084000);
  EXPECT_EQ(layered.options.layerBreak, 1040000);
  EXPECT_TRUE(layered.options.nonSeamlessBreak);
  const videodvd_tool::ParsedCommandLine automatic =
      ParseCommandLine({"image", "D", "-o", "x.iso", "--media", "dvd-r-dl", "--layer-break", "auto"});
  ASSERT_EQ(automatic.outcome, Outcome::Run) << automatic.text;
  EXPECT_EQ(automatic.options.layerBreak, -1);
  EXPECT_EQ(automatic.options.layer0Sectors, 0) << "the medium's default";

  // verify judges a break given without a medium for a DVD+R DL.
  const videodvd_tool::ParsedCommandLine judged = ParseCommandLine({"verify", "x.iso", "--layer-break", "16"});
  ASSERT_EQ(judged.outcome, Outcome::Run) << judged.text;
  EXPECT_EQ(judged.options.media, "dvd+r-dl");
  EXPECT_EQ(judged.options.layerBreak, 16);

  const videodvd_tool::ParsedCommandLine size = ParseCommandLine({"size", "D", "--bytes", "--force"});
  ASSERT_EQ(size.outcome, Outcome::Run) << size.text;
  EXPECT_TRUE(size.options.bytes);
  EXPECT_TRUE(size.options.force);
}

TEST(CommandLineTest, HelpIsPerCommandAndTheUsageLeadsToIt) {
  for (const char* command : {"check", "plan", "map", "image", "size"}) {
    SCOPED_TRACE(command);
    const videodvd_tool::ParsedCommandLine help = ParseCommandLine({command, "D", "--help"});
    EXPECT_EQ(help.outcome, Outcome::Print);
    EXPECT_NE(help.text.find(std::string("Usage: videodvd ") + command + " "), std::string::npos) << help.text;
    EXPECT_NE(help.text.find("-h,--help"), std::string::npos) << help.text;
    EXPECT_NE(std::string(videodvd_tool::UsageText()).find(std::string("  ") + command + " "), std::string::npos);
  }
  const videodvd_tool::ParsedCommandLine image = ParseCommandLine({"image", "-h"});
  EXPECT_NE(image.text.find("--uppercase"), std::string::npos) << image.text;
  EXPECT_NE(image.text.find("--progress"), std::string::npos) << image.text;
  EXPECT_EQ(ParseCommandLine({"--help"}).text, videodvd_tool::UsageText());
  EXPECT_EQ(ParseCommandLine({"--version"}).text, std::string("videodvd ") + VIDEODVD_CONFIGURED_VERSION + "\n");
}

}  // namespace
