#include "app/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/app_dir.h"

namespace ruvy::cli {
namespace {

ParseResult parse(std::vector<std::string_view> args) { return parse_args(args); }

TEST(ParseArgs, ValuesAndTheScore) {
  const ParseResult r =
      parse({"--transpose", "-3", "--bar-length=3,5", "--save", "out.xml", "in.xml"});
  ASSERT_FALSE(r.error);
  EXPECT_EQ(r.options.transpose, "-3");
  EXPECT_EQ(r.options.bar_length, "3,5");
  EXPECT_EQ(r.options.save, "out.xml");
  EXPECT_EQ(r.options.score, "in.xml");
  EXPECT_FALSE(r.options.help);
}

TEST(ParseArgs, ScoreAnywhereAndAfterDoubleDash) {
  EXPECT_EQ(parse({"in.xml", "--save", "o"}).options.score, "in.xml");
  EXPECT_EQ(parse({"--save", "o", "--", "--in.xml"}).options.score, "--in.xml");
  EXPECT_EQ(parse({"--transpose="}).options.transpose, "");
}

TEST(ParseArgs, HelpAndVersionWinWhereTheyStand) {
  EXPECT_TRUE(parse({"--help"}).options.help);
  EXPECT_TRUE(parse({"-h", "--bogus"}).options.help);
  EXPECT_TRUE(parse({"a.xml", "--version"}).options.version);
  EXPECT_TRUE(parse({"--bogus", "--help"}).error);
}

TEST(ParseArgs, UsageErrors) {
  const std::pair<std::vector<std::string_view>, std::string> cases[] = {
      {{"--bogus"}, "neznámá volba: --bogus"},
      {{"-x"}, "neznámá volba: -x"},
      {{"--save"}, "volba --save potřebuje hodnotu"},
      {{"--save", "a", "--save", "b"}, "volba --save je zadána dvakrát"},
      {{"--transpose=1", "--transpose", "2"}, "volba --transpose je zadána dvakrát"},
      {{"a.xml", "b.xml"}, "nadbytečný argument: b.xml"},
  };
  for (const auto& [args, message] : cases) {
    EXPECT_EQ(parse(args).error, message) << args.front();
  }
}

TEST(ParseArgs, NoArgumentsIsNoError) {
  const ParseResult r = parse({});
  EXPECT_FALSE(r.error);
  EXPECT_FALSE(r.options.score);
  EXPECT_FALSE(r.options.save);
}

TEST(Texts, VersionAndUsage) {
  EXPECT_EQ(version_text(), "ruvy 1.0.0\n");
  EXPECT_TRUE(usage_text().starts_with("Použití: ruvy-bin"));
  EXPECT_NE(help_text().find("--bar-length"), std::string::npos);
}

TEST(ApplicationFolder, IsTheFolderOfTheRunningProgram) {
  const auto folder = app::application_folder();
  EXPECT_TRUE(folder.is_absolute());
  EXPECT_TRUE(std::filesystem::exists(folder / "app_cli_test"));
}

}  // namespace
}  // namespace ruvy::cli
