// Project file reader: the whole graph and the saved views, in the layout of
// ProjectWriter.cpp. Every index and count is checked (a node count against the file's size,
// an element listed once per list); a malformed file gives an error naming the place.
#include "Formats.h"
#include "ProjectValues.h"

#include <kestrin/DataSetJson.h>

#include <unordered_map>

namespace kst::io {
namespace {

using namespace project;

// A view state in the readable encoding of DataSetJson.h.
DataSet readableState(const json& state, const std::string& where) {
  try {
    // DataSetJsonError is turned into ProjectError because readProject catches ProjectError and
    // json exceptions, and would let this one through.
    return dataSetFromJson(state);
  } catch (const DataSetJsonError& e) {
    throw ProjectError{where + ": " + e.what()};
  }
}

// Returns a reference into the document, so the result is usable for as long as the parsed
// document lives. The object test comes first so that a wrong kind of value is reported as such,
// not as a missing member.
const json& member(const json& o, const char* key, const std::string& where) {
  if (!o.is_object()) throw ProjectError{where + ": expected an object"};
  auto it = o.find(key);
  if (it == o.end()) throw ProjectError{where + ": expected a member \"" + key + "\""};
  return *it;
}

const json& arrayMember(const json& o, const char* key, const std::string& where) {
  const json& a = member(o, key, where);
  if (!a.is_array()) throw ProjectError{where + "." + key + ": expected an array"};
  return a;
}

[[noreturn]] void badIndex(const std::string& where, size_t limit, const char* what) {
  throw ProjectError{where + ": expected " + what + " index below " + std::to_string(limit)};
}

// Accepts 0 to limit - 1: with a limit of 3, the values 0, 1 and 2 pass, while 3, -1 and 1.0 fail.
// A limit of 0, as for a file without nodes, rejects every index, so callers may subscript their
// tables with the result unchecked.
size_t index(const json& j, size_t limit, const std::string& where, const char* what) {
  if (!j.is_number_unsigned() || j.get<unsigned long long>() >= limit) badIndex(where, limit, what);
  return size_t(j.get<unsigned long long>());
}

// The same, for the large arrays: `where()` builds the message's place only on failure.
template <typename Where>
size_t indexAt(const json& j, size_t limit, const Where& where, const char* what) {
  if (!j.is_number_unsigned() || j.get<unsigned long long>() >= limit)
    badIndex(where(), limit, what);
  return size_t(j.get<unsigned long long>());
}

// Builds one graph from one parsed document. Failures are thrown as ProjectError, and the partly
// built graph is then freed with the reader.
class Reader {
public:
  Reader(const json& doc, size_t fileSize, PluginProgress* progress)
      : doc_(doc), fileSize_(fileSize), progress_(progress) {}

  // Meant to be called once, since it moves the graph and the warnings out of the reader.
  ImportResult run() {
    const json& version = member(doc_, "kestrinProject", "document");
    if (!version.is_number_integer() || version.get<long long>() < 1 ||
        version.get<long long>() > formatVersion)
      throw ProjectError{"kestrinProject: expected format version 1"};
    // The order matters: edges are resolved through the node table, and subgraphs, properties and
    // attributes through both the node and edge tables.
    readNodes();
    readEdges();
    readGraphs();
    ImportResult r;
    r.format = "project";
    // Views come after the graphs because their states may point to graphs and properties. They
    // are read before warnings_ is moved out, since a dropped reference in a state adds a warning.
    r.views = readViews();
    // Moving the owner leaves the Graph objects where they are, so pointers held in the view
    // states stay valid while the result keeps the graph.
    r.graph = std::move(graph_);
    r.warnings = std::move(warnings_);
    return r;
  }

private:
  void readNodes() {
    const json& count = member(doc_, "nodes", "document");
    // The upper bound also lets the count be narrowed to unsigned below without losing digits.
    if (!count.is_number_unsigned() || count.get<unsigned long long>() >= INVALID_ID / 2)
      throw ProjectError{"nodes: expected a node count"};
    // Tested before anything is allocated, so that a tiny file cannot ask for billions of nodes. A
    // file of 1000 bytes may declare 1048576 + 8 * 1000 = 1056576 nodes.
    if (count.get<unsigned long long>() > maxNodeCount(fileSize_))
      throw ProjectError{"nodes: " + std::to_string(count.get<unsigned long long>()) +
                         " nodes cannot be held by a file of " + std::to_string(fileSize_) +
                         " bytes (at most " + std::to_string(maxNodeCount(fileSize_)) + ")"};
    graph_.reset(newGraph());
    graph_->addNodes(count.get<unsigned>(), &nodes_);
    nodeBase_ = contiguousBase(nodes_);
    // Stamp 0 means not yet listed, because firstListing raises stamp_ to 1 before the first list
    // is read.
    nodeStamp_.assign(nodes_.size(), 0);
  }

  void readEdges() {
    const json& ends = arrayMember(doc_, "edges", "document");
    // The array is flat: [0, 1, 1, 2] holds two edges, 0 to 1 and 1 to 2. An odd length would make
    // the loop read one slot past the end.
    if (ends.size() % 2) throw ProjectError{"edges: expected pairs of node indices"};
    graph_->reserveEdges(ends.size() / 2);
    std::vector<std::pair<node, node>> pairs;
    pairs.reserve(ends.size() / 2);
    for (size_t i = 0; i < ends.size(); i += 2) {
      auto where = [i] { return "edges[" + std::to_string(i) + "]"; };
      node s = nodeAt(indexAt(ends[i], nodes_.size(), where, "a node"));
      node t = nodeAt(indexAt(ends[i + 1], nodes_.size(), where, "a node"));
      // Pairs stay in file order, as the rest of the file names an edge by its place in this
      // array.
      pairs.emplace_back(s, t);
    }
    edges_.reserve(pairs.size());
    graph_->addEdges(pairs, &edges_);
    edgeBase_ = contiguousBase(edges_);
    edgeStamp_.assign(edges_.size(), 0);
  }

  void readGraphs() {
    const json& graphs = arrayMember(doc_, "graphs", "document");
    if (graphs.empty()) throw ProjectError{"graphs: expected at least the root graph"};
    // Graphs first, so that DataSets and property references can name any of them.
    for (size_t i = 0; i < graphs.size(); ++i)
      makeGraph(graphs[i], i);
    for (size_t i = 0; i < graphs.size(); ++i) {
      std::string where = "graphs[" + std::to_string(i) + "]";
      // Properties are made in a second pass and attributes read in a third, because
      // propertyPointer looks up properties that must already exist, possibly in a graph listed
      // later.
      const json& properties = arrayMember(graphs[i], "properties", where);
      for (size_t k = 0; k < properties.size(); ++k)
        readProperty(*graphList_[i], properties[k],
                     where + ".properties[" + std::to_string(k) + "]");
    }
    for (size_t i = 0; i < graphs.size(); ++i)
      readAttributes(*graphList_[i], graphs[i], "graphs[" + std::to_string(i) + "]");
  }

  // The file's attributes replace those the graph was made with.
  void readAttributes(Graph& g, const json& j, const std::string& where) {
    // A copy, not a reference: the loop removes attributes from the graph while walking these
    // values.
    const DataSet previous = g.getAttributes();
    for (const auto& [key, value] : previous.getValues())
      g.removeAttribute(key);
    DataSet attributes = readDataSet(member(j, "attributes", where), where + ".attributes", 0);
    for (const auto& [key, value] : attributes.getValues())
      std::visit(
          [&, k = key](const auto& v) {
            // A nested DataSet is stored boxed, so it is unwrapped and passed to setAttribute as a
            // plain DataSet.
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, DataSetBox>)
              g.setAttribute(k, v.get());
            else
              g.setAttribute(k, v);
          },
          value);
  }

  std::vector<std::pair<std::string, DataSet>> readViews() {
    std::vector<std::pair<std::string, DataSet>> views;
    // This build saves views in "viewStates"; earlier ones saved them in "views".
    const bool readable = doc_.contains("viewStates");
    // "viewStates" wins if both members are present. "views" is not just a legacy name: the writer
    // still uses it when a state refers to a graph or a property, which the readable encoding
    // cannot express.
    const std::string viewsKey = readable ? "viewStates" : "views";
    auto it = doc_.find(viewsKey);
    // Saved views are optional, so a file with neither member gives an empty list and no error.
    if (it == doc_.end()) return views;
    if (!it->is_array()) throw ProjectError{viewsKey + ": expected an array"};
    for (size_t i = 0; i < it->size(); ++i) {
      std::string where = viewsKey + "[" + std::to_string(i) + "]";
      std::string plugin;
      if (!jsonText(member((*it)[i], "plugin", where), plugin))
        throw ProjectError{where + ".plugin: expected a plug-in name"};
      const json& state = member((*it)[i], "state", where);
      views.push_back({plugin, readable ? readableState(state, where + ".state")
                                        : readDataSet(state, where + ".state", 0)});
    }
    return views;
  }

  // The id of the first element when the elements have consecutive ids, else INVALID_ID:
  // the k-th element is then found without reading the table.
  template <typename E> static uint32_t contiguousBase(const std::vector<E>& elements) {
    // With no elements there is no base, and nodeAt or edgeAt is not reached, since a limit of 0
    // fails every index check first.
    if (elements.empty()) return INVALID_ID;
    // Ids 5, 6, 7 give base 5, so element 2 is computed as 7; ids 5, 7, 8 give INVALID_ID and the
    // table is used.
    for (size_t k = 0; k < elements.size(); ++k)
      if (elements[k].id != elements[0].id + k) return INVALID_ID;
    return elements[0].id;
  }
  node nodeAt(size_t k) const {
    // Does no range check of its own; k must have passed index or indexAt against the size of
    // nodes_.
    return nodeBase_ != INVALID_ID ? node(uint32_t(nodeBase_ + k)) : nodes_[k];
  }
  edge edgeAt(size_t k) const {
    return edgeBase_ != INVALID_ID ? edge(uint32_t(edgeBase_ + k)) : edges_[k];
  }

  // Each list of element indices names an element at most once: `firstListing` starts a
  // list, `listedOnce` fails on the second mention of an index.
  void firstListing() { ++stamp_; }
  template <typename Where>
  void listedOnce(std::vector<uint32_t>& stamps, size_t k, const Where& where) {
    if (stamps[k] == stamp_)
      throw ProjectError{where() + ": index " + std::to_string(k) + " listed twice"};
    stamps[k] = stamp_;
  }

  // Creates graph i and fills it with its elements. It must run in file order, because graph i is
  // appended at position i of graphList_ and later graphs find their parent there.
  void makeGraph(const json& j, size_t i) {
    std::string where = "graphs[" + std::to_string(i) + "]";
    const json& parent = member(j, "parent", where);
    // The root already holds all nodes and edges read so far, so it has no element lists to read.
    if (i == 0) {
      if (parent != -1) throw ProjectError{where + ".parent: expected -1 for the root"};
      graphList_.push_back(graph_.get());
      return;
    }
    // Using i as the limit means a parent must be listed before its child: graph 3 may name 0, 1
    // or 2. This rules out cycles and guarantees that the parent already has its elements.
    Graph* super = graphList_[index(parent, i, where + ".parent", "an earlier graph")];
    Graph* g = super->addSubGraph("unnamed");
    graphList_.push_back(g);
    const json& nodes = arrayMember(j, "nodes", where);
    const std::string nodesWhere = where + ".nodes";
    // Nodes are added before edges because the edge check below needs both ends to be in this
    // graph already.
    firstListing();
    for (size_t k = 0; k < nodes.size(); ++k) {
      const size_t at = index(nodes[k], nodes_.size(), nodesWhere, "a node");
      listedOnce(nodeStamp_, at, [&] { return nodesWhere + "[" + std::to_string(k) + "]"; });
      node n = nodeAt(at);
      if (!super->isElement(n))
        throw ProjectError{where + ".nodes[" + std::to_string(k) +
                           "]: node is not in the parent graph"};
      g->addNode(n);
    }
    const json& edges = arrayMember(j, "edges", where);
    const std::string edgesWhere = where + ".edges";
    firstListing();
    for (size_t k = 0; k < edges.size(); ++k) {
      const size_t at = index(edges[k], edges_.size(), edgesWhere, "an edge");
      listedOnce(edgeStamp_, at, [&] { return edgesWhere + "[" + std::to_string(k) + "]"; });
      edge e = edgeAt(at);
      if (!super->isElement(e) || !g->isElement(graph_->source(e)) ||
          !g->isElement(graph_->target(e)))
        throw ProjectError{where + ".edges[" + std::to_string(k) +
                           "]: edge is not in the parent graph or its ends are not in this graph"};
      g->addEdge(e);
    }
  }

  // Reads the property if its class is P. Otherwise it returns false having changed nothing, so
  // that the caller can try the next class.
  template <typename P>
  bool tryRead(PropertyInterface* base, const json& j, const std::string& where) {
    auto* p = dynamic_cast<P*>(base);
    if (!p) return false;
    using NV = typename P::NodeValue;
    using EV = typename P::EdgeValue;
    // The defaults go in before the listed values, which they would otherwise overwrite. The file
    // lists just the elements that differ from them.
    p->setAllNodeValue(fromSingle<NV>(member(j, "nodeDefault", where), where + ".nodeDefault"));
    p->setAllEdgeValue(fromSingle<EV>(member(j, "edgeDefault", where), where + ".edgeDefault"));
    const json& nodeIds = arrayMember(j, "nodeIds", where);
    const json& nodeValues = arrayMember(j, "nodeValues", where);
    // valueAt does not check bounds, so this test keeps it inside the array. Three colours need 3
    // * 4 = 12 slots, and the one for k = 2 starts at slot 8.
    if (nodeValues.size() != nodeIds.size() * stride<NV>())
      throw ProjectError{where + ".nodeValues: expected one value per node id"};
    const std::string idsWhere = where + ".nodeIds", valuesWhere = where + ".nodeValues";
    firstListing();
    for (size_t k = 0; k < nodeIds.size(); ++k) {
      // Cancelling takes the same way out as a malformed file: readProject returns a failure and
      // no partial graph.
      if (progressCancelled(progress_, ++steps_, nodes_.size() + edges_.size()))
        throw ProjectError{"cancelled"};
      // Indices here count through the nodes of the whole file, even for a property of a subgraph.
      const size_t at = index(nodeIds[k], nodes_.size(), idsWhere, "a node");
      listedOnce(nodeStamp_, at, [&] { return idsWhere + "[" + std::to_string(k) + "]"; });
      node n = nodeAt(at);
      p->setNodeValue(n, valueAt<NV>(nodeValues, k * stride<NV>(), valuesWhere));
    }
    const json& edgeIds = arrayMember(j, "edgeIds", where);
    const json& edgeValues = arrayMember(j, "edgeValues", where);
    if (edgeValues.size() != edgeIds.size() * stride<EV>())
      throw ProjectError{where + ".edgeValues: expected one value per edge id"};
    const std::string edgeIdsWhere = where + ".edgeIds", edgeValuesWhere = where + ".edgeValues";
    firstListing();
    for (size_t k = 0; k < edgeIds.size(); ++k) {
      const size_t at = index(edgeIds[k], edges_.size(), edgeIdsWhere, "an edge");
      listedOnce(edgeStamp_, at, [&] { return edgeIdsWhere + "[" + std::to_string(k) + "]"; });
      edge e = edgeAt(at);
      p->setEdgeValue(e, valueAt<EV>(edgeValues, k * stride<EV>(), edgeValuesWhere));
    }
    return true;
  }

  void readProperty(Graph& g, const json& j, const std::string& where) {
    std::string name;
    const json& type = member(j, "type", where);
    if (!jsonText(member(j, "name", where), name) || !type.is_string())
      throw ProjectError{where + ": expected a string name and type"};
    // Has to be tested before getLocalProperty, after which the name exists and a second entry for
    // it could no longer be told apart.
    if (g.existLocalProperty(name))
      throw ProjectError{where + ": property \"" + name + "\" saved twice"};
    PropertyInterface* p = g.getLocalProperty(name, type.get<std::string>());
    if (!p)
      throw ProjectError{where + ": unknown property type \"" + type.get<std::string>() + "\""};
    // The chain stops at the first class that matches, so the values are read once.
    bool known = tryRead<DoubleProperty>(p, j, where) || tryRead<IntegerProperty>(p, j, where) ||
                 tryRead<BooleanProperty>(p, j, where) || tryRead<StringProperty>(p, j, where) ||
                 tryRead<ColorProperty>(p, j, where) || tryRead<SizeProperty>(p, j, where) ||
                 tryRead<LayoutProperty>(p, j, where) ||
                 tryRead<CoordVectorProperty>(p, j, where) ||
                 tryRead<DoubleVectorProperty>(p, j, where);
    if (!known)
      throw ProjectError{where + ": unsupported property type \"" + type.get<std::string>() + "\""};
  }

  // Resolves a reference such as [1, "weight"]. A null gives nullptr silently, a malformed
  // reference or a bad graph index throws, and a property that is absent or of another type gives
  // nullptr with a warning, so the rest of the file still loads.
  template <typename T> T* propertyPointer(const json& ref, const std::string& where) {
    if (ref.is_null()) return nullptr;
    std::string name;
    if (!ref.is_array() || ref.size() != 2 || !jsonText(ref[1], name))
      throw ProjectError{where + ": expected [graph index, property name] or null"};
    Graph* g = graphList_[index(ref[0], graphList_.size(), where, "a graph")];
    PropertyInterface* p = g->getProperty(name);
    T* typed = dynamic_cast<T*>(p);
    if (!typed)
      warnings_.push_back(where + ": property \"" + name +
                          "\" not found with its type; reference dropped");
    return typed;
  }

  DataSet readDataSet(const json& a, const std::string& where, int depth) {
    // Bounds the recursion: the outermost DataSet has depth 0, so 64 levels are accepted and the
    // next one fails.
    if (depth >= maxDataSetDepth) throw ProjectError{where + ": DataSets nested too deeply"};
    if (!a.is_array()) throw ProjectError{where + ": expected an array of [key, type, value]"};
    DataSet d;
    for (size_t i = 0; i < a.size(); ++i) {
      std::string w = where + "[" + std::to_string(i) + "]";
      const json& e = a[i];
      std::string key;
      if (!e.is_array() || e.size() != 3 || !jsonText(e[0], key) || !e[1].is_string())
        throw ProjectError{w + ": expected [key, type, value]"};
      const std::string type = e[1].get<std::string>();
      const json& v = e[2];
      if (type == "string")
        d.set(key, fromSingle<std::string>(v, w));
      else if (type == "int")
        d.set(key, fromSingle<int>(v, w));
      else if (type == "unsigned") {
        // 4294967295 is accepted and 4294967296 refused, where a plain get would wrap it to 0.
        if (!v.is_number_unsigned() || v.get<unsigned long long>() > UINT32_MAX)
          throw ProjectError{w + ": expected an unsigned 32-bit integer"};
        d.set(key, v.get<unsigned>());
      } else if (type == "bool")
        d.set(key, fromSingle<bool>(v, w));
      else if (type == "double")
        d.set(key, fromSingle<double>(v, w));
      else if (type == "color")
        d.set(key, fromSingle<Color>(v, w));
      else if (type == "coord")
        d.set(key, fromSingle<Coord>(v, w));
      else if (type == "size")
        d.set(key, fromSingle<Size>(v, w));
      else if (type == "DataSet")
        d.set(key, readDataSet(v, w, depth + 1));
      else if (type == "graph")
        d.set(key, v.is_null() ? static_cast<Graph*>(nullptr)
                               : graphList_[index(v, graphList_.size(), w, "a graph")]);
      else if (type == "property:any")
        d.set(key, propertyPointer<PropertyInterface>(v, w));
      else if (!setTypedPointer<DoubleProperty, IntegerProperty, BooleanProperty, ColorProperty,
                                StringProperty, SizeProperty, LayoutProperty, CoordVectorProperty,
                                DoubleVectorProperty>(d, key, type, v, w))
        throw ProjectError{w + ": unknown value type \"" + type + "\""};
    }
    return d;
  }

  // Tries each property class in the list against a tag such as "property:" plus its type name,
  // the form the writer produces. Returns false if none fits.
  template <typename... P>
  bool setTypedPointer(DataSet& d, const std::string& key, const std::string& type, const json& v,
                       const std::string& w) {
    bool done = false;
    // The argument is a null pointer that is never followed; it carries the class as its static
    // type.
    auto one = [&](auto* tag) {
      using T = std::remove_pointer_t<decltype(tag)>;
      if (done || type != std::string("property:") + T::propertyTypename) return;
      // Passed on as a T*, so even a dropped reference is set with the pointer type its tag names.
      d.set(key, propertyPointer<T>(v, w));
      done = true;
    };
    (one(static_cast<P*>(nullptr)), ...);
    return done;
  }

  // Held by reference: the document must outlive the reader, as it does in readProject.
  const json& doc_;
  size_t fileSize_;
  PluginProgress* progress_;
  std::unique_ptr<Graph> graph_;
  std::vector<node> nodes_;
  std::vector<edge> edges_;
  // INVALID_ID means the ids are not consecutive and the tables must be used.
  uint32_t nodeBase_ = INVALID_ID, edgeBase_ = INVALID_ID;
  std::vector<uint32_t> nodeStamp_, edgeStamp_; // the list that last named each element
  uint32_t stamp_ = 0;
  // Entry i is the graph made from graphs[i]. The pointers own nothing; graph_ keeps the root, and
  // the others are its descendants.
  std::vector<Graph*> graphList_;
  std::vector<std::string> warnings_;
  size_t steps_ = 0;
};

} // namespace

ImportResult readProject(std::string_view data, const std::string& name, PluginProgress* progress) {
  json doc;
  std::string error;
  if (!parseJsonDocument(data, name, doc, error, maxSettingsJsonDepth))
    return failure("project", error);
  try {
    // The size is that of the raw text, trailing blanks included, because the writer pads with
    // blanks to raise the node limit.
    return Reader(doc, data.size(), progress).run();
  } catch (const ProjectError& e) {
    return failure("project", name + ": " + e.message);
  } catch (const json::exception& e) {
    return failure("project", name + ": " + e.what());
  }
}

} // namespace kst::io
