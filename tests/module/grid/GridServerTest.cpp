// The duty-function query and the operation log against a real application server with the demo data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "AppServerFixture.h"
#include "sw/common/CommonUnits.h"
#include "sw/core/CodePage.h"
#include "sw/grid/DutyFun.h"
#include "sw/grid/OperationLog.h"

namespace sw {
namespace {

using apptest::AppServerTest;
namespace fs = std::filesystem;

// The demo duty "1" holds function 200201 with type "1" and 200203 with type "2".
TEST_P(AppServerTest, FunOperateTypeOfADuty) {
  struct Case {
    const char* fun;
    const char* duty;
    const char* type;
  };
  const Case cases[] = {
      {"200201", "1", "1"},
      {"200203", "1", "2"},
      {"200201", "2", "0"},             // the duty does not hold the function
      {"999999", "1", "0"},             // no such function
      {"200201' or '1'='1", "1", "0"},  // a quote stays inside the value
  };
  for (const Case& c : cases) {
    std::string type = "x";
    GetFunOperateType(c.fun, c.duty, type);
    EXPECT_EQ(type, c.type) << c.fun << " / " << c.duty;
  }
  EXPECT_TRUE(sink.Boxes().empty());
}

TEST_P(AppServerTest, OperationLogGoesToTheServerAndFallsBackToTheLocalFile) {
  const fs::path dir = fs::temp_directory_path() / ("sw_gridlog_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  TUSystem::OverrideAppPath(dir.string());
  WriteOperationLog("frmQryDelUser", "删除用户 0013");
  TSysClassEntity e(2001);
  TClientDataSet log;
  ASSERT_TRUE(e.OpenClientDataSet(log, "select Source, Message from tSysOprLog order by LogId"));
  log.Last();
  EXPECT_EQ(log.FieldByName("Source").AsString(), "frmQryDelUser");
  EXPECT_EQ(log.FieldByName("Message").AsString(), "删除用户 0013");
  EXPECT_FALSE(fs::exists(dir / "NkNetErr.Log"));
  // A login the server does not know: the entry is not taken and lands in the local file.
  const std::string loginId = GetStringByName("LoginId");
  SetStringByName("LoginId", "0");
  WriteOperationLog("frmQryDelUser", "删除用户 0014");
  SetStringByName("LoginId", loginId);
  std::ifstream in(dir / "NkNetErr.Log", std::ios::binary);
  const std::string text = GbkToUtf8(std::string(std::istreambuf_iterator<char>(in), {}));
  TUSystem::OverrideAppPath(std::nullopt);
  fs::remove_all(dir);
  EXPECT_NE(text.find("位置：记录操作日志\r\n原因：\r删除用户 0014\r\n"), std::string::npos) << text;
  EXPECT_TRUE(sink.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, AppServerTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace sw
