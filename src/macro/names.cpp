#include "macro/names.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "macro/defn.h"

namespace talpo {

namespace {

// The names of the completed definitions as a trie, so that an invocation's
// word is looked up in one walk along its characters: every leading part of
// the word that is a name is met on the way. Entry 0 is the root (the empty
// name). Each node keeps the answer for a walk that stops there, the
// earliest definition met on the way, so the walk only follows characters.
// Most nodes have one child (the rest of a name), which the node holds
// itself; a node with more gets a table of them by character.
// The walk reads only the steps, eight bytes a node; the answers and the
// tables are in arrays of their own, by node.
constexpr int32_t NO_CHILD = -1;          // equal to no character
struct name_step {
  int32_t only = -1;          // the first child, whose character is only_c
  int32_t only_c = NO_CHILD;  // 0 to 255; NO_CHILD while the node has no child
};
std::vector<name_step> name_trie;
// The first definition whose name is the node's or a leading part of it, or
// null; records of definitions never move.
std::vector<defn*> node_best;
std::vector<int32_t> node_table;   // once a node has two children or more: all of them in child_tables
using child_table = std::array<int32_t, 256>;
std::vector<child_table> child_tables;

// The child of `node` for the byte `c`, or -1.
int32_t child_of(int32_t node, unsigned char c) {
  const size_t k = static_cast<size_t>(node);
  if (name_trie[k].only_c == c) return name_trie[k].only;
  return node_table[k] >= 0 ? child_tables[static_cast<size_t>(node_table[k])][c] : -1;
}

// A new node, with the answer `best` and no child.
int32_t add_node(defn* best) {
  name_trie.emplace_back();
  node_best.push_back(best);
  node_table.push_back(-1);
  return static_cast<int32_t>(name_trie.size() - 1);
}

// A new node spelling `c`, entered as a child of `parent`. It starts with
// the answer of its parent: no definition has its name yet.
int32_t add_child(int32_t parent, unsigned char c) {
  const size_t p = static_cast<size_t>(parent);
  const int32_t k = add_node(node_best[p]);
  name_step& step = name_trie[p];
  if (step.only_c == NO_CHILD) {
    step.only_c = c;
    step.only = k;
    return k;
  }
  if (node_table[p] < 0) {
    node_table[p] = static_cast<int32_t>(child_tables.size());
    child_tables.emplace_back().fill(-1);
    child_tables.back()[static_cast<unsigned char>(step.only_c)] = step.only;
  }
  child_tables[static_cast<size_t>(node_table[p])][c] = k;
  return k;
}

// Gives `node`, and every node below it that has no answer yet, the answer
// `d`. Those nodes hang together below `node`, since a node without an answer
// has none above it either; each node gets its first answer once, so all
// the calls of a run cost as many steps as there are nodes.
void set_best_below(int32_t node, defn* d) {
  std::vector<int32_t> todo{node};
  while (!todo.empty()) {
    const size_t k = static_cast<size_t>(todo.back());
    todo.pop_back();
    if (node_best[k]) continue;
    node_best[k] = d;
    if (node_table[k] >= 0) {
      for (const int32_t child : child_tables[static_cast<size_t>(node_table[k])])
        if (child >= 0) todo.push_back(child);
    } else if (name_trie[k].only >= 0) {
      todo.push_back(name_trie[k].only);
    }
  }
}

}  // namespace

void index_name(defn& d) {
  if (name_trie.empty()) add_node(nullptr);
  int32_t node = 0;
  for (const char ch : d.name) {
    const unsigned char c = static_cast<unsigned char>(ch);
    int32_t next = child_of(node, c);
    if (next < 0) next = add_child(node, c);
    node = next;
  }
  // A node that has an answer keeps it: that definition came first.
  set_best_below(node, &d);
}

defn* find_defn(const char* p, const char*& walked) {
  walked = p;
  if (name_trie.empty()) return nullptr;
  // Names hold only name characters, never a NUL: the walk ends by itself.
  // Operator[] of the vectors is left out: its checks would cost as much as
  // the walk; every index followed was entered by add_child.
  const name_step* const steps = name_trie.data();
  size_t k = 0;
  for (;; ++p) {
    const int32_t c = static_cast<unsigned char>(*p);
    if (steps[k].only_c == c) {
      k = static_cast<size_t>(steps[k].only);
      continue;
    }
    const int32_t table = node_table.data()[k];
    if (table < 0) break;
    const int32_t next = child_tables.data()[table][c];
    if (next < 0) break;
    k = static_cast<size_t>(next);
  }
  walked = p;
  return node_best.data()[k];
}

defn* find_defn_plain(const char* p) {
  for (int i = 0; i < ndefn; ++i) {
    const std::string& name = defntab[static_cast<size_t>(i)].name;
    if (std::strncmp(p, name.c_str(), name.size()) == 0) return &defntab[static_cast<size_t>(i)];
  }
  return nullptr;
}


void names_reset() {
  name_trie.clear();
  node_best.clear();
  node_table.clear();
  child_tables.clear();
}

}  // namespace talpo
