// The interactor wrappers against the framework's registry: registration, metadata,
// compatibility, and forwarding to the framework interactor of the wrapped name.
#include "WrapperCases.h"

#include <kestrin/PluginLister.h>

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using Metadata = std::vector<std::pair<std::string, std::string>>;

// The six metadata fields that the registry and the object both answer, by field name.
template <typename T> Metadata metadataOf(const T& source) {
  // The pairs are compared as a vector, so their order counts: it has to match the order in
  // expectedMetadata, or equal metadata would compare unequal.
  return {{"category", source.category()}, {"author", source.author()},
          {"date", source.date()},         {"info", source.info()},
          {"release", source.release()},   {"kestrinRelease", source.kestrinRelease()}};
}

// Category, author and kestrinRelease are the same for every wrapper; date, info and release come
// from the case.
Metadata expectedMetadata(const WrapperCase& c) {
  return {{"category", "Interactor"}, {"author", "Kestrin Team"}, {"date", c.date},
          {"info", c.info},           {"release", c.release},     {"kestrinRelease", "4.9.0"}};
}

TEST(InteractorWrappers, RegisteredInOrderUnderTheirNames) {
  std::vector<std::string> names;
  // rfind with position 0 can match only at the start of the name, so a name with "Hierarchical"
  // further in is left out.
  for (const kst::PluginInformation* p : kst::PluginLister::instance()->plugins())
    if (p->name().rfind("Hierarchical", 0) == 0) names.push_back(p->name());
  // Comparing whole vectors catches a missing, extra or duplicate name as well as a changed order.
  // Another plugin whose name starts with "Hierarchical" has to be added here.
  EXPECT_EQ(names, (std::vector<std::string>{"HierarchicalNavInteractor", "HierarchicalSplatting",
                                             "HierarchicalZoomInteractor"}));
  for (const WrapperCase& c : wrapperCases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<kst::Interactor> made(
        kst::PluginLister::instance()->getPluginObject<kst::Interactor>(c.name, nullptr));
    std::unique_ptr<kst::Interactor> direct(c.make());
    // Must come before the typeid below, which throws std::bad_typeid for a dereferenced null
    // pointer. A failure ends the whole test, so later cases do not run.
    ASSERT_TRUE(made);
    // typeid of the dereferenced pointers compares the dynamic types, so a subclass of the
    // expected wrapper would fail too.
    EXPECT_EQ(typeid(*made), typeid(*direct));
    EXPECT_EQ(metadataOf(kst::PluginLister::instance()->pluginInformation(c.name)),
              expectedMetadata(c));
  }
}

TEST(InteractorWrappers, MetadataAreLiterals) {
  for (const WrapperCase& c : wrapperCases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<kst::Interactor> w(c.make());
    EXPECT_EQ(w->name(), c.name);
    EXPECT_EQ(metadataOf(*w), expectedMetadata(c));
    EXPECT_EQ(w->icon(), ":/kestrin/gui/icons/32/plugin_interactor.png");
    EXPECT_EQ(w->parent(), nullptr);
  }
}

TEST(InteractorWrappers, CompatibleWithTheHierarchyExplorerOnly) {
  // The near misses differ from the accepted name only in case or in one leading or trailing
  // space, so a match that trims or ignores case fails.
  const std::vector<std::pair<std::string, bool>> views = {{"Hierarchy explorer", true},
                                                           {"hierarchy explorer", false},
                                                           {"Hierarchy explorer ", false},
                                                           {" Hierarchy explorer", false},
                                                           {"Hierarchy Explorer", false},
                                                           {"Node Link Diagram view", false},
                                                           {"", false}};
  for (const WrapperCase& c : wrapperCases()) {
    std::unique_ptr<kst::Interactor> w(c.make());
    for (const auto& [view, compatible] : views)
      EXPECT_EQ(w->isCompatible(view), compatible) << c.name << " / \"" << view << "\"";
  }
}

// A new framework interactor of the wrapped name; null when the framework lacks it.
std::unique_ptr<kst::Interactor> frameworkInteractor(const WrapperCase& c) {
  return std::unique_ptr<kst::Interactor>(
      kst::PluginLister::instance()->getPluginObject<kst::Interactor>(c.wrapped, nullptr));
}

TEST(InteractorWrappers, ForwardToOneFrameworkInteractorEach) {
  for (const WrapperCase& c : wrapperCases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<kst::Interactor> framework = frameworkInteractor(c);
    ASSERT_TRUE(framework) << c.wrapped << " is not registered by the framework";
    // The second wrapper of the same case is there to show that two wrappers do not share a
    // component.
    std::unique_ptr<kst::Interactor> w(c.make()), other(c.make());
    kst::Interactor* component = componentOf(w.get());
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(typeid(*component), typeid(*framework));
    EXPECT_EQ(componentOf(w.get()), component);
    EXPECT_NE(componentOf(other.get()), component);

    // Priority, cursor shape and group are compared with the separately created framework
    // interactor; action and configuration widget are compared with the wrapper's own component.
    EXPECT_EQ(w->priority(), framework->priority());
    EXPECT_EQ(w->cursor().shape(), framework->cursor().shape());
    EXPECT_EQ(w->group(), framework->group());
    EXPECT_EQ(w->action(), component->action());
    EXPECT_EQ(w->configurationWidget(), component->configurationWidget());

    // Lives on the stack for one iteration, so the uninstall below has to come before it goes out
    // of scope.
    QWidget target;
    w->install(&target);
    EXPECT_EQ(component->target(), &target);
    EXPECT_EQ(w->target(), &target) << "the wrapper answers with its component's target";
    w->uninstall();
    EXPECT_EQ(component->target(), nullptr);

    // The wrapper releases its framework interactor.
    QPointer<kst::Interactor> watched(component);
    // QPointer turns null when its QObject is destroyed, whereas the raw component pointer dangles
    // from here on and must not be used.
    w.reset();
    EXPECT_TRUE(watched.isNull());
  }
}

} // namespace
