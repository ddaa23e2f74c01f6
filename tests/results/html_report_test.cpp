// The report page: self-contained (no script, nothing fetched), opened in
// headless Chromium, whose screenshot shows the yield bars, the Pareto bars
// and the low Cpk cells in their colours.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "ictool/commands.h"
#include "results/html.h"
#include "results/store.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

results::Step_Reading Reading(int Step, const char* Part, double V, int Err) {
  results::Step_Reading S;
  S.Step = Step;
  S.Part_No = Part;
  S.Type = "R";
  S.Unit = "Ohm";
  S.Value = V;
  S.Std = 1000;
  S.Err = Err;
  S.Has_Lo = S.Has_Hi = true;
  S.Lo = 990;
  S.Hi = 1010;
  return S;
}

// Three days of boards: R1 read on every board (spread wide against its
// narrow limits: a low Cpk), R2 and R3 failing now and then.
void Fill(const std::string& Url) {
  std::string Err;
  auto Db = results::Open_Store(Url, false, &Err);
  ASSERT_TRUE(Db) << Err;
  for (int I = 0; I < 60; ++I) {
    results::Board_Record R;
    R.Uid = results::New_Uid();
    R.Time = tev_test::Test_Time() + (I / 20) * 86400 + I * 60;
    R.Station = "S1";
    R.Program = "P.ICT";
    R.Board = "B";
    R.Serial = "N" + std::to_string(I);
    const bool R2 = I % 4 == 1, R3 = I % 7 == 2;
    R.Verdict = R2 || R3 ? "FAIL" : "PASS";
    if (R2) R.Failed.push_back(Reading(2, "R2", 2000, 1));
    if (R3) R.Failed.push_back(Reading(3, "R3", 1e11, 1));
    R.Readings.push_back(Reading(1, "R1", 1000 + (I % 5 - 2) * 4.0, 0));
    ASSERT_TRUE(Db->Insert(R, &Err)) << Err;
  }
}

std::string Chromium() {
  for (const char* C : {"chromium", "chromium-browser"})
    if (std::system((std::string("command -v ") + C + " >/dev/null 2>&1").c_str()) == 0) return C;
  return "";
}

// The pixels of the PNG as RGB triples; empty when it cannot be read.
std::vector<unsigned> Pixels(const std::string& File, int* W, int* H) {
  png_image Img{};
  Img.version = PNG_IMAGE_VERSION;
  std::vector<unsigned> Out;
  if (!png_image_begin_read_from_file(&Img, File.c_str())) return Out;
  Img.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> Buf(PNG_IMAGE_SIZE(Img));
  if (!png_image_finish_read(&Img, nullptr, Buf.data(), 0, nullptr)) return Out;
  *W = static_cast<int>(Img.width);
  *H = static_cast<int>(Img.height);
  for (std::size_t i = 0; i + 2 < Buf.size(); i += 3) Out.push_back(Buf[i] << 16 | Buf[i + 1] << 8 | Buf[i + 2]);
  return Out;
}

unsigned Rgb(const char* Hex) { return static_cast<unsigned>(std::strtoul(Hex + 1, nullptr, 16)); }

TEST(Html_Report, Is_One_Page_Without_Scripts_Or_Fetches) {
  const std::string Url = fs::current_path().string() + "/R.DB";
  Fill(Url);
  std::string Out, Err;
  ASSERT_EQ(Ictool_Main({"results", "--db", Url, "html", "-o", "REPORT.html", "--today", "2026-12-25"}, &Out, &Err), 0)
      << Err;
  const std::string Page = tev_test::Read_File("REPORT.html");
  for (const char* Never : {"<script", "src=", "href=", "@import", "url("}) EXPECT_EQ(Page.find(Never), std::string::npos) << Never;
  for (const char* Has : {"id=\"yield-chart\"", "id=\"pareto-chart\"", "id=\"cpk-table\"", "Made 2026-12-25T12:00:00",
                          "first-pass yield 63.3%"})
    EXPECT_NE(Page.find(Has), std::string::npos) << Has << "\n" << Page.substr(0, 600);
  // Three days, three bars; R2 before R3 in the Pareto.
  EXPECT_LT(Page.find(">R2<"), Page.find(">R3<"));
}

TEST(Html_Report, Shows_Its_Charts_In_Chromium) {
  const std::string C = Chromium();
  if (C.empty()) GTEST_SKIP() << "no chromium here (Debian's chromium package)";
  const std::string Url = fs::current_path().string() + "/R.DB";
  Fill(Url);
  std::string Out, Err;
  ASSERT_EQ(Ictool_Main({"results", "--db", Url, "html", "-o", "REPORT.html"}, &Out, &Err), 0) << Err;
  const std::string Here = fs::current_path().string();
  const std::string Cmd = "timeout 120 " + C + " --headless --no-sandbox --disable-gpu --hide-scrollbars " +
                          "--no-first-run --user-data-dir=" + Here + "/profile --window-size=800,1500 --screenshot=" +
                          Here + "/shot.png file://" + Here + "/REPORT.html >/dev/null 2>&1";
  ASSERT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
  int W = 0, H = 0;
  const std::vector<unsigned> P = Pixels(Here + "/shot.png", &W, &H);
  ASSERT_FALSE(P.empty());
  ASSERT_EQ(W, 800);
  // Each chart's colour, and where on the page it first shows: the yield
  // chart above the Pareto above the table.
  struct Seen {
    unsigned Colour;
    int Count = 0, First_Row = -1;
  };
  Seen Yield{Rgb(results::YIELD_BAR_COLOUR)}, Pareto{Rgb(results::PARETO_BAR_COLOUR)}, Low{Rgb("#f8d0d0")};
  for (std::size_t i = 0; i < P.size(); ++i)
    for (Seen* S : {&Yield, &Pareto, &Low})
      if (P[i] == S->Colour) {
        if (S->First_Row < 0) S->First_Row = static_cast<int>(i) / W;
        ++S->Count;
      }
  // Three yield bars of at least half the chart's height, two Pareto bars.
  EXPECT_GT(Yield.Count, 3 * 150 * 50);
  EXPECT_GT(Pareto.Count, 2 * 100 * 10);
  EXPECT_GT(Low.Count, 200);
  EXPECT_LT(Yield.First_Row, Pareto.First_Row);
  EXPECT_LT(Pareto.First_Row, Low.First_Row);
}

}  // namespace
