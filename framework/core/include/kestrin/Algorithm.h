// Algorithm plug-ins: general algorithms run on a graph, and property algorithms that
// write their result into a property.
//
// An algorithm is created with an AlgorithmContext (graph, parameters, progress; any of
// them may be null when the registry makes an instance to read its metadata). The host runs
// `check` and then `run`; both return false with a message in `errorMessage` on failure.
#pragma once

#include "kestrin/DataSet.h"
#include "kestrin/Graph.h"
#include "kestrin/Parallel.h"
#include "kestrin/Plugin.h"
#include "kestrin/PluginProgress.h"
#include "kestrin/Property.h"

#include <string>

namespace kst {

class AlgorithmContext : public PluginContext {
public:
  AlgorithmContext(Graph* g = nullptr, DataSet* d = nullptr, PluginProgress* p = nullptr)
      : graph(g), dataSet(d), pluginProgress(p) {}
  Graph* graph;
  DataSet* dataSet;
  PluginProgress* pluginProgress;
};

class Algorithm : public Plugin {
public:
  explicit Algorithm(const PluginContext* context) {
    if (auto* c = dynamic_cast<const AlgorithmContext*>(context)) {
      graph = c->graph;
      dataSet = c->dataSet;
      pluginProgress = c->pluginProgress;
    }
  }
  std::string category() const override { return "Algorithm"; }
  virtual bool check(std::string& errorMessage) {
    (void)errorMessage;
    return true;
  }
  virtual bool run() = 0;

protected:
  // Reads an optional parameter: false, with `value` untouched, when absent or mistyped.
  template <typename T> bool parameter(const std::string& key, T& value) const {
    return dataSet && dataSet->get(key, value);
  }

  // Worker threads: the "max_thread" parameter when positive (at most every core), the
  // default otherwise.
  unsigned threads() const {
    unsigned n = 0;
    parameter("max_thread", n);
    return threadCount(n);
  }

  Graph* graph = nullptr;
  DataSet* dataSet = nullptr;
  PluginProgress* pluginProgress = nullptr;
};

class PropertyAlgorithmBase : public Algorithm {
public:
  using Algorithm::Algorithm;
  // Takes the property to write; false when it is not of the algorithm's type.
  virtual bool setResult(PropertyInterface* property) = 0;
};

template <typename Property> class PropertyAlgorithm : public PropertyAlgorithmBase {
public:
  using PropertyAlgorithmBase::PropertyAlgorithmBase;
  bool setResult(PropertyInterface* property) override {
    result = dynamic_cast<Property*>(property);
    return result != nullptr;
  }

protected:
  Property* result = nullptr;
};

class LayoutAlgorithm : public PropertyAlgorithm<LayoutProperty> {
public:
  using PropertyAlgorithm::PropertyAlgorithm;
  std::string category() const override { return "Layout"; }
};

class DoubleAlgorithm : public PropertyAlgorithm<DoubleProperty> {
public:
  using PropertyAlgorithm::PropertyAlgorithm;
  std::string category() const override { return "Measure"; }
};

class SizeAlgorithm : public PropertyAlgorithm<SizeProperty> {
public:
  using PropertyAlgorithm::PropertyAlgorithm;
  std::string category() const override { return "Resizing"; }
};

} // namespace kst
