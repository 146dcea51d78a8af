// The registry's view of the framework interactors, without any QApplication: it builds each
// plug-in once to read its metadata, so construction must not need one.
#include <kestrin/GuiPlugins.h>
#include <kestrin/Interactor.h>
#include <kestrin/PluginLister.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace kst;

namespace {

TEST(InteractorRegistry, FindsTheThreeInteractorsWithoutAnApplication) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  initGuiPlugins();
  const std::vector<std::string> names = PluginLister::instance()->availablePlugins<Interactor>();
  unsigned previousPriority = ~0u;
  for (const char* name :
       {"InteractorNavigation", "InteractorRectangleZoom", "GraphSplattingInteractor"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    std::unique_ptr<Interactor> interactor(
        PluginLister::instance()->getPluginObject<Interactor>(name, nullptr));
    ASSERT_NE(interactor, nullptr) << name;
    EXPECT_EQ(interactor->name(), name);
    EXPECT_EQ(interactor->category(), "Interactor");
    EXPECT_EQ(interactor->icon(), ":/kestrin/gui/icons/32/plugin_interactor.png");
    EXPECT_EQ(interactor->kestrinRelease(), "4.9.0");
    EXPECT_FALSE(interactor->group().empty());
    EXPECT_TRUE(interactor->isCompatible("Node Link Diagram view")) << name;
    EXPECT_FALSE(interactor->isCompatible("node link diagram view")) << name;
    EXPECT_EQ(interactor->view(), nullptr);
    EXPECT_EQ(interactor->target(), nullptr);
    // Listed in toolbar order: navigation first.
    EXPECT_LT(interactor->priority(), previousPriority) << name;
    previousPriority = interactor->priority();
    const PluginInformation& info = PluginLister::instance()->pluginInformation(name);
    EXPECT_EQ(info.category(), "Interactor");
  }
  // Another plug-in's name gives no interactor.
  EXPECT_EQ(PluginLister::instance()->getPluginObject<Interactor>("No such interactor", nullptr),
            nullptr);
}

} // namespace
