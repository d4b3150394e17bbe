// Task descriptions: the Markdown is parsed into the rows that the task rows and the description panel show, and
// every box it finds can be ticked. Ticking a box twice gives the text back, with the box's state written plainly.

#include "fuzz/fuzz.h"

#include "app/src/markdown.h"

#include <string>

namespace {

// Boxes beyond these are ticked the same way; checking a few keeps each run short.
constexpr std::size_t boxes_ticked = 8;

bool checked(char state) {
    return state == 'x' || state == 'X';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz::text(data, size);
    const auto parsed = markdown::parse(text);
    fuzz::require(!markdown::check(text, parsed.boxes.size()), "a box past the last one is not ticked");

    for (std::size_t n = 0; n < parsed.boxes.size() && n < boxes_ticked; ++n) {
        const std::size_t at = parsed.boxes[n];
        const auto ticked = markdown::check(text, n);
        fuzz::require(ticked && ticked->size() == text.size(), "every box that is shown can be ticked");
        const auto again = markdown::parse(*ticked);
        fuzz::require(again.boxes == parsed.boxes, "ticking a box keeps every box where it is");
        auto turned = parsed.blocks;
        for (auto& block : turned)
            if (block.checkbox == static_cast<int>(n))
                block.checked = !block.checked;
        fuzz::require(again.blocks == turned, "ticking a box changes its own row's state and nothing else");
        fuzz::require(markdown::blocks(*ticked) == again.blocks, "the rows kept for a ticked text are its parse");
        fuzz::require(checked((*ticked)[at]) != checked(text[at]), "ticking a box changes its state");

        std::string plain(text);
        plain[at] = checked(text[at]) ? 'x' : ' ';
        fuzz::require(markdown::check(*ticked, n) == plain, "ticking a box twice gives the text back");
    }
    return 0;
}
