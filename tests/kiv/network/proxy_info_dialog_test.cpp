/*
 * Checks that the dialog calls back exactly once for each way of ending: confirmed with Return,
 * dismissed with Escape, or destroyed while open.
 */
#include "kiv/network/proxy_info_dialog.h"

#include <gmock/gmock.h>

#include <QLineEdit>
#include <QTest>

#include "kiv/toolkit/toolkit.h"
#include "support/scratch.h"

namespace kiv {
namespace {

TEST(ProxyInfoDialog, AnswersOnceHoweverItEnds) {
  // Qt reads the variable when the application is created, so it must be set before the toolkit
  // starts.
  test::Set_Variable("QT_QPA_PLATFORM", "offscreen");
  ASSERT_TRUE(Start_Toolkit());
  std::vector<std::string> answers;
  const auto note = [&](std::optional<ProxyLogin> login) {
    answers.push_back(login ? login->user + ":" + login->password : "none");
  };
  {
    QWidget parent;
    const auto edits = CProxyInfoDlg::Open(&parent, "proxy:3128", note)->findChildren<QLineEdit*>();
    QTest::keyClicks(edits[0], "ana");
    QTest::keyClicks(edits[1], "clave");
    EXPECT_THAT(edits[1]->displayText().toStdString(), testing::Not(testing::HasSubstr("clave")));
    QTest::keyClick(edits[1], Qt::Key_Return);

    QTest::keyClick(CProxyInfoDlg::Open(&parent, "proxy:3128", note), Qt::Key_Escape);
    // Left open on purpose: the end of this block destroys the parent, and the dialog must then
    // still answer.
    CProxyInfoDlg::Open(&parent, "proxy:3128", note);
  }
  EXPECT_THAT(answers, testing::ElementsAre("ana:clave", "none", "none"));
  Stop_Toolkit();
}

}  // namespace
}  // namespace kiv
