// Macro names: the names of the completed definitions in a trie, so that an
// invocation's word is looked up in one walk along its characters. The
// module owns the trie; the definitions themselves are the store's
// (macro/defn).
#pragma once

namespace talpo {

struct defn;

// Enters the completed definition `d` under its name, unless an earlier
// definition has that name. `d` must never move (the store's records never do).
void index_name(defn& d);

// The first completed definition, in the order they were made, whose name
// begins the text at `p` (compared case for case; the name need not end
// where the word ends, and an earlier, shorter name wins), or null. Gives in
// `walked` where the look-up stopped: every byte before it is a name
// character, so it lies within the word at `p`.
defn* find_defn(const char* p, const char*& walked);

// The plain twin of find_defn's walk of the trie, never used by the
// assembler: the completed definitions tried one by one in the order made,
// the first whose name begins the text at `p` (or null). The agreement
// tests and the fuzz target require the same definition of both.
defn* find_defn_plain(const char* p);

// Back to the state of a fresh process.
void names_reset();

}  // namespace talpo
