// "GraphSplattingInteractor": a density map of the graph over a GL view.
//
// While installed on a GlMainWidget, every node of the shown graph (its "viewLayout"
// position) is splatted as a Gaussian kernel of `radius()` screen pixels, weighted by the
// chosen numeric node property (none: weight 1), and the accumulated density is drawn
// through a colour scale as a translucent overlay (see GraphSplattingInteractorDensityMap.h).
// Mouse and keyboard navigate as with InteractorNavigation (drag, wheel, keys, double-click),
// so one can move about while reading the map.
//
// The map is recomputed at the next paint after the camera, the viewport, the shown graph,
// its node positions, the weight values or a setting changed, and reused otherwise. A weight
// property that is deleted, or that is not numeric, counts as none.
//
// The configuration widget (built on first use) sets the radius, the weight property (the
// graph's integer and double properties) and the colour scale.
#pragma once

#include <kestrin/GlMainWidget.h>
#include <kestrin/GraphSplattingInteractorDensityMap.h>
#include <kestrin/Interactor.h>
// moc cannot parse the C++20 standard headers that the core includes.
#ifndef Q_MOC_RUN
#include <kestrin/Observable.h>
#endif

#include <QImage>
#include <QPointer>

#include <memory>
#include <string>

class QComboBox;
class QSpinBox;

namespace kst {

class Graph;
class GlScene;
class InteractorNavigation;

class GraphSplattingInteractor : public Interactor, private GlOverlay {
  Q_OBJECT
public:
  explicit GraphSplattingInteractor(const PluginContext* context = nullptr);
  ~GraphSplattingInteractor() override;

  KST_PLUGIN_INFORMATION("GraphSplattingInteractor", "Kestrin Team", "20/12/2026",
                         "Shows the density of the nodes as a colour map", "1.0", "Visualization")

  bool isCompatible(const std::string& viewName) const override;
  QWidget* configurationWidget() const override;
  void install(QObject* target) override;
  void uninstall() override;

  double radius() const { return parameters_.radius; }
  // Clamped to [1, 500] pixels.
  void setRadius(double pixels);
  // Empty for none.
  const std::string& weightProperty() const { return weightProperty_; }
  void setWeightProperty(const std::string& name);
  SplatColorScale colorScale() const { return parameters_.scale; }
  void setColorScale(SplatColorScale scale);

  // The map for `scene` as it is now (viewport size), computed without any widget.
  QImage computeOverlay(const GlScene& scene) const;
  // The last map drawn, and how many times a map was computed (for tests and benchmarks).
  const QImage& overlayImage() const { return overlay_; }
  unsigned long computations() const { return computations_; }

private:
  class GraphWatcher;
  struct CacheKey {
    const Graph* graph = nullptr;
    Coord center;
    double zoom = 0;
    Viewport viewport;
    unsigned long long dataVersion = 0;
    unsigned long changes = 0;
    bool operator==(const CacheKey&) const = default;
  };

  void drawOverlay(GlMainWidget* widget, QPainter& painter) override;
  void watch(const Graph* graph);
  // Called by the watcher when the graph or its watched properties changed.
  void graphChanged(bool propertiesChanged);
  void settingsChanged();
  void refreshWeightChoices() const;
  void buildConfigurationWidget() const;

  DensityMapParameters parameters_;
  std::string weightProperty_;
  std::unique_ptr<GraphWatcher> watcher_;
  // Navigation goes on under the map.
  std::unique_ptr<InteractorNavigation> navigation_;
  unsigned long changes_ = 0;
  CacheKey cacheKey_;
  bool cacheValid_ = false;
  QImage overlay_;
  unsigned long computations_ = 0;

  mutable QPointer<QWidget> configurationWidget_;
  mutable QSpinBox* radiusSpinBox_ = nullptr;
  mutable QComboBox* weightComboBox_ = nullptr;
  mutable QComboBox* colorScaleComboBox_ = nullptr;
};

} // namespace kst
