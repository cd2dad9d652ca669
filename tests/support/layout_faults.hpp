// What a player would call a broken layout, measured in the page as it is shown now: the page or
// any scrolling box scrolls sideways; an element, or a line of text, pokes out of its parent's
// box; a word is cut over two lines although it would fit on a line of its own (a path, which may
// break anywhere, excepted); an empty field's placeholder is cut; an avatar disc has its button's
// own colour and so vanishes.
#pragma once

#include <string>
#include <vector>

#include "core/result.hpp"
#include "support/inspector.hpp"

// The script that gives the faults as an array of sentences; it changes nothing in the page.
const std::string& layout_faults_script();

// Each fault as one sentence naming the element and by how much; empty when the layout is sound.
core::Result<std::vector<std::string>> layout_faults(InspectorSession& page);
