// Every file a command writes goes through the one output file: a symbolic link is followed
// (the file it names is written, the link kept) and nothing is left beside the target.
#include "Kestrin.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kst::test {

TEST(OutputFiles, EveryWriterFollowsALinkAndLeavesNothingBesideIt) {
  const QString dir = QString::fromStdString(testDir());
  const QString tree = QString::fromStdString(writeFile("tree.csv", "id,parent\nr,\na,r\nb,r\n"));
  struct Case {
    const char* name; // the link, which names an older file: "real-" and its name
    QStringList args; // the command, writing to the link
  };
  for (const Case& c : {
           Case{"picture.png", {"draw", tree, "-o", dir + "/picture.png"}},
           Case{"picture.svg", {"draw", tree, "-o", dir + "/picture.svg"}},
           Case{"laid.kstp",
                {"layout", tree, "-a", "SunBurst", "-n", "1", "-o", dir + "/laid.kstp"}},
           Case{"state.json",
                {"render", tree, "-o", dir + "/shown.png", "--save-state", dir + "/state.json"}},
           Case{"page.html", {"render", tree, "-o", dir + "/page.html"}},
       }) {
    SCOPED_TRACE(c.name);
    const QString link = dir + "/" + c.name, real = dir + "/real-" + c.name;
    {
      QFile older(real);
      ASSERT_TRUE(older.open(QIODevice::WriteOnly) && older.write("older") == 5);
    }
    ASSERT_TRUE(QFile::link(real, link));
    const Result r = kestrin(c.args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_GT(QFileInfo(real).size(), 5);
  }
  const QStringList left = QDir(dir).entryList({"*part*"}, QDir::Files | QDir::System);
  EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

} // namespace kst::test
