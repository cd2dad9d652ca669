/*
 * Measures layout faults by evaluating one self-contained script in the page and turning the array
 * of sentences it returns into strings. The script first gathers every shown element under body:
 * not display none, not hidden, with some width or height, and not inside .visually-hidden. It
 * then checks in turn for sideways scrolling of the page and of scrolling boxes, elements sticking
 * out of their parent (fixed ones are checked against the window instead), lines of text running
 * out of their element, words broken inside, placeholders wider than their field, and .avatar
 * discs whose background matches their parent's. It only reads layout, creating a detached range
 * and canvas.
 */
#include "support/layout_faults.hpp"

using namespace core;

namespace {

// Tolerances are one pixel: sub-pixel rounding differs between engines, a real fault does not.
constexpr const char* script = R"JS((() => {
  const faults = [];
  const tolerance = 1;
  const describe = (element) => {
    let name = element.tagName.toLowerCase();
    if (typeof element.className === 'string' && element.className.trim())
      name += '.' + element.className.trim().split(/\s+/).join('.');
    const text = (element.textContent || '').trim().replace(/\s+/g, ' ').slice(0, 48);
    return text ? `${name} "${text}"` : name;
  };
  const shown = (element) => {
    const style = getComputedStyle(element);
    if (style.display === 'none' || style.visibility === 'hidden') return false;
    const box = element.getBoundingClientRect();
    return box.width > 0 || box.height > 0;
  };
  const scrolls = (style) =>
    ['auto', 'scroll'].includes(style.overflowX) || ['auto', 'scroll'].includes(style.overflowY);
  // Text only for screen readers is clipped on purpose.
  const hiddenByDesign = (element) => element.closest('.visually-hidden') != null;
  const all = [...document.body.querySelectorAll('*')].filter((element) => shown(element) && !hiddenByDesign(element));

  const page = document.scrollingElement || document.documentElement;
  if (page.scrollWidth > page.clientWidth)
    faults.push(`the page scrolls sideways: ${page.scrollWidth} px in ${page.clientWidth} px`);
  for (const element of all) {
    if (scrolls(getComputedStyle(element)) && element.scrollWidth > element.clientWidth + tolerance)
      faults.push(`${describe(element)} scrolls sideways: ${element.scrollWidth} px in ${element.clientWidth} px`);
  }

  for (const element of all) {
    const parent = element.parentElement;
    if (!parent || parent === document.body) continue;
    const box = element.getBoundingClientRect();
    if (getComputedStyle(element).position === 'fixed') {
      if (box.left < -tolerance || box.top < -tolerance || box.right > innerWidth + tolerance ||
          box.bottom > innerHeight + tolerance)
        faults.push(`${describe(element)} leaves the window`);
      continue;
    }
    const outer = parent.getBoundingClientRect();
    const tall = scrolls(getComputedStyle(parent));  // a scrolling parent may hold taller content
    const out = [];
    if (box.left < outer.left - tolerance) out.push(`${Math.round(outer.left - box.left)} px on the left`);
    if (box.right > outer.right + tolerance) out.push(`${Math.round(box.right - outer.right)} px on the right`);
    if (!tall && box.top < outer.top - tolerance) out.push(`${Math.round(outer.top - box.top)} px above`);
    if (!tall && box.bottom > outer.bottom + tolerance) out.push(`${Math.round(box.bottom - outer.bottom)} px below`);
    if (out.length) faults.push(`${describe(element)} sticks out of ${describe(parent)} by ${out.join(', ')}`);
  }

  const range = document.createRange();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    const text = node.textContent;
    if (!element || !text.trim() || !shown(element) || hiddenByDesign(element)) continue;
    const style = getComputedStyle(element);
    const box = element.getBoundingClientRect();
    // A text cut with an ellipsis is cut by design.
    if (!(style.textOverflow === 'ellipsis' && style.overflowX !== 'visible')) {
      range.selectNodeContents(node);
      const lineHeight = parseFloat(style.lineHeight) || 0;
      for (const line of range.getClientRects()) {
        if (line.width === 0) continue;
        // A line height below the font's own height lets the glyph boxes poke out by the difference.
        const lead = Math.max(0, (line.height - lineHeight) / 2) + tolerance;
        if (line.left < box.left - tolerance || line.right > box.right + tolerance || line.top < box.top - lead ||
            line.bottom > box.bottom + lead) {
          faults.push(`the text "${text.trim().slice(0, 60)}" runs out of ${describe(element)}`);
          break;
        }
      }
    }
    // A path may break anywhere; everything else breaks between words, or inside a word only
    // when the word is wider than a whole line.
    if (/^\s*(\/|~\/|[A-Za-z]:\\)\S*\s*$/.test(text)) continue;
    let block = element;
    while (block.parentElement && getComputedStyle(block).display.startsWith('inline')) block = block.parentElement;
    const blockStyle = getComputedStyle(block);
    const lineWidth = block.clientWidth - parseFloat(blockStyle.paddingLeft) - parseFloat(blockStyle.paddingRight);
    const letters = [];
    for (let i = 0; i < text.length; i++) {
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      // WebKit gives the first letter of a wrapped line a box joined with the end of the line
      // before; its last box of any width is where the letter is drawn.
      const boxes = [...range.getClientRects()].filter((letter) => letter.width > 0);
      letters.push(boxes.length ? boxes[boxes.length - 1] : range.getBoundingClientRect());
    }
    let start = 0;
    for (let end = 0; end <= text.length; end++) {
      if (end < text.length && !/\s/.test(text[end])) continue;
      const width = letters.slice(start, end).reduce((sum, letter) => sum + letter.width, 0);
      for (let k = start; k + 1 < end; k++) {
        const a = letters[k];
        const b = letters[k + 1];
        if (a.width === 0 || b.width === 0) continue;
        const cut = b.top >= a.bottom - 2 && b.left < a.left;
        if (cut && !/[-\u2010\u2013\u2014/]/.test(text[k]) && width <= lineWidth + tolerance) {
          faults.push(`the word "${text.slice(start, end)}" is cut in ${describe(element)}`);
          break;
        }
      }
      start = end + 1;
    }
  }

  const context = document.createElement('canvas').getContext('2d');
  for (const input of document.querySelectorAll('input[placeholder]')) {
    if (!shown(input) || input.value !== '') continue;
    const style = getComputedStyle(input);
    context.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const needed = context.measureText(input.placeholder).width;
    if (needed > room + tolerance)
      faults.push(`the placeholder "${input.placeholder}" is cut: ${Math.round(needed)} px in ${Math.round(room)} px`);
  }

  const backgroundOf = (element) => {
    for (let e = element; e; e = e.parentElement) {
      const colour = getComputedStyle(e).backgroundColor;
      if (colour && colour !== 'transparent' && !/^rgba\(.*,\s*0\)$/.test(colour)) return colour;
    }
    return 'none';
  };
  for (const disc of document.querySelectorAll('.avatar')) {
    if (shown(disc) && backgroundOf(disc) === backgroundOf(disc.parentElement))
      faults.push(`${describe(disc)} has the colour of ${describe(disc.parentElement)}, so it vanishes`);
  }
  return faults;
})())JS";

}  // namespace

// Inside the script a word counts as cut when, between two of its letters, the second starts at or
// below the first's bottom less 2 px and further to the left, the first is no hyphen, dash or
// slash, and the summed letter widths fit the block's content width plus 1 px. Example: in a 200
// px block a 120 px word split after its fifth letter is reported, while a 260 px word split the
// same way is not. A text node that is one path (starting with /, ~/ or a letter, colon and
// backslash, and holding no spaces) is skipped.
const std::string& layout_faults_script() {
  // Copied once into a function-local static, so every call returns a reference to the same
  // string, valid for the rest of the program.
  static const std::string text = script;
  return text;
}

// For text lines the script lets each line box overshoot its element vertically by half the amount
// its height exceeds the computed line height, plus 1 px. Example: a 20 px line box under a 16 px
// line height may poke out 3 px above or below. A line height that does not parse, such as
// "normal", counts as 0, so the allowance becomes half the line box plus 1 px.
Result<std::vector<std::string>> layout_faults(InspectorSession& page) {
  // A failure to reach the page is passed on as it is; a script exception becomes its own message
  // with the thrown value dumped.
  const Evaluation measured = TRY(page.evaluate(layout_faults_script()));
  if (measured.thrown) return fail("the layout could not be measured: " + measured.value.dump());
  // Anything but an array, null included, is a failure rather than an empty list, so an empty
  // result means the script ran and found nothing.
  if (!measured.value.is_array()) return fail("the layout measure gave no list: " + measured.value.dump());
  std::vector<std::string> faults;
  // Entries that are not strings keep their JSON text rather than being dropped, so the count
  // matches the script's.
  for (const Json& fault : measured.value) faults.push_back(fault.is_string() ? fault.get<std::string>() : fault.dump());
  return faults;
}
