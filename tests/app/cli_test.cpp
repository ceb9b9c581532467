#include "app/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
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

TEST(ParseArgs, ExportMayBeGivenAgainAndAgain) {
  const ParseResult r = parse({"--export", "a.png", "--export=b.svg", "in.xml", "--export", "-"});
  ASSERT_FALSE(r.error);
  EXPECT_EQ(r.options.exports, (std::vector<std::string>{"a.png", "b.svg", "-"}));
  EXPECT_EQ(r.options.score, "in.xml");
  EXPECT_EQ(parse({"-"}).options.score, "-");  // standard input
}

// Two formats that write what they were given, to test the plan and the run without Qt.
void write_name(const ExportJob& job, ByteSink& out) {
  out.write("takt " + std::to_string(job.score.takt));
}
void write_broken(const ExportJob&, ByteSink& out) {
  out.write("partial");
  throw std::runtime_error("Nelze vykreslit");
}
constexpr Exporter kFakes[] = {
    {".aaa", "aaa", "", false, write_name},
    {".qqq", "qqq", "", true, write_name},
    {".bad", "bad", "", false, write_broken},
};

TEST(PlanOutputs, MatchesExportsByExtensionOrFormat) {
  Options o;
  o.save = "s.xml";
  o.exports = {"x.AAA", "dir.d/y.qqq", "-"};
  o.format = "aaa";
  const PlanResult r = plan_outputs(o, kFakes);
  ASSERT_FALSE(r.error) << *r.error;
  ASSERT_EQ(r.plan.outputs.size(), 4u);
  EXPECT_EQ(r.plan.outputs[0].exporter, nullptr);  // the score itself, first
  EXPECT_EQ(r.plan.outputs[1].exporter, &kFakes[0]);
  EXPECT_EQ(r.plan.outputs[2].exporter, &kFakes[1]);
  EXPECT_EQ(r.plan.outputs[3].exporter, &kFakes[0]);
  EXPECT_TRUE(r.plan.needs_qt);

  o.exports = {"x.aaa"};
  o.format.reset();
  EXPECT_FALSE(plan_outputs(o, kFakes).plan.needs_qt);
}

TEST(PlanOutputs, UsageErrors) {
  const struct {
    std::optional<std::string> save;
    std::vector<std::string> exports;
    std::optional<std::string> format;
    const char* error;
  } cases[] = {
      {{}, {"x.jpg"}, {}, "neznámý formát souboru x.jpg (známé jsou aaa, qqq, bad)"},
      {{}, {"x"}, {}, "neznámý formát souboru x (známé jsou aaa, qqq, bad)"},
      {{}, {"dir.aaa/x"}, {}, "neznámý formát souboru dir.aaa/x (známé jsou aaa, qqq, bad)"},
      {{}, {"-"}, {}, "u --export - je třeba zadat formát volbou --format (aaa, qqq, bad)"},
      {{}, {"-"}, "AAA", "neznámý formát: AAA (známé jsou aaa, qqq, bad)"},
      {{}, {"x.aaa"}, "aaa", "volba --format platí jen pro --export -"},
      {"-", {"-"}, "aaa", "na standardní výstup lze zapsat jen jeden výstup"},
      {{}, {"x.aaa", "x.aaa"}, {}, "soubor x.aaa je zadán dvakrát"},
  };
  for (const auto& c : cases) {
    Options o;
    o.save = c.save;
    o.exports = c.exports;
    o.format = c.format;
    EXPECT_EQ(plan_outputs(o, kFakes).error, c.error);
  }
}

class RunOutputs : public ::testing::Test {
 protected:
  std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) /
      ("ruvy-cli-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  void SetUp() override {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "in.xml") << "<skladba takt=\"3/4\"><pomlka delka=\"1\"/></skladba>";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string at(const char* name) const { return (dir / name).string(); }
  static std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  int run(Options o, std::string& err, int* qt_starts = nullptr) {
    o.score = at("in.xml");
    const PlanResult planned = plan_outputs(o, kFakes);
    EXPECT_FALSE(planned.error);
    Environment env;
    env.start_qt = [qt_starts] {
      if (qt_starts) ++*qt_starts;
    };
    std::ostringstream messages;
    const int status = run_outputs(o, planned.plan, env, messages);
    err = messages.str();
    return status;
  }
};

TEST_F(RunOutputs, WritesEveryOutputAndStartsQtOnceForThoseThatNeedIt) {
  Options o;
  o.save = at("s.xml");
  o.exports = {at("a.aaa"), at("b.qqq"), at("c.qqq")};
  o.bar_length = "4";
  std::string err;
  int qt_starts = 0;
  EXPECT_EQ(run(o, err, &qt_starts), exit_status::kOk);
  EXPECT_EQ(err, "");
  EXPECT_TRUE(slurp(at("s.xml")).starts_with("<skladba takt=\"4/4\">"));
  EXPECT_EQ(slurp(at("a.aaa")), "takt 4");
  EXPECT_EQ(slurp(at("c.qqq")), "takt 4");
  EXPECT_EQ(qt_starts, 1);
}

TEST_F(RunOutputs, AnOutputThatCannotBeWrittenStopsTheRunBeforeAnyWrite) {
  std::filesystem::create_directories(dir / "folder.aaa");
  for (const std::string& bad : {at("nodir/x.aaa"), at("folder.aaa"), at("nodir/s.xml")}) {
    Options o;
    o.save = bad.ends_with(".xml") ? bad : at("s.xml");
    o.exports = {at("a.aaa")};
    if (!bad.ends_with(".xml")) o.exports.push_back(bad);
    std::string err;
    EXPECT_EQ(run(o, err), exit_status::kFailed) << bad;
    EXPECT_EQ(err, "Nelze uložit soubor " + bad + "\n");
    EXPECT_FALSE(std::filesystem::exists(at("s.xml"))) << bad;
    EXPECT_FALSE(std::filesystem::exists(at("a.aaa"))) << bad;
  }
}

TEST_F(RunOutputs, AFailingExporterKeepsTheOldFileAndSaysWhy) {
  std::ofstream(at("x.bad")) << "old";
  Options o;
  o.exports = {at("x.bad")};
  std::string err;
  EXPECT_EQ(run(o, err), exit_status::kFailed);
  EXPECT_EQ(err, "Nelze vykreslit\n");
  EXPECT_EQ(slurp(at("x.bad")), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator{}),
            2)
      << "in.xml and x.bad only";
}

TEST(Texts, VersionAndUsage) {
  EXPECT_EQ(version_text(), "ruvy 1.0.0\n");
  EXPECT_TRUE(usage_text().starts_with("Použití: ruvy-bin"));
  const std::string help = help_text(kFakes);
  EXPECT_NE(help.find("--bar-length"), std::string::npos);
  EXPECT_NE(help.find("  .qqq"), std::string::npos);
  EXPECT_NE(help.find("--format (aaa, qqq, bad)"), std::string::npos);
}

TEST(ApplicationFolder, IsTheFolderOfTheRunningProgram) {
  const auto folder = app::application_folder();
  EXPECT_TRUE(folder.is_absolute());
  EXPECT_TRUE(std::filesystem::exists(folder / "app_cli_test"));
}

}  // namespace
}  // namespace ruvy::cli
