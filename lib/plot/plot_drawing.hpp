// The drawing of one plot: its primitive operations in page units, as recorded from PLOTOPEN to PLOTCLOSE.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/bulk_vector.hpp"
#include "plot/pens.hpp"
#include "plot/plot_image.hpp"

namespace vesk {

// Page size in the units of a hardcopy format.
struct PageSize {
  int width, height;
};

// Each operation is a recorded primitive. Points are integer page
// coordinates, the same numbers the HP-GL and PostScript recordings show.
struct PageMove {
  int x, y;
};
struct PageDraw {
  int x, y;
};
// The end of a line path (PLOTSTROKE).
struct PageStroke {};
struct PagePen {
  Pen pen;
};
// The characters of a recorded text, held apart from the operation: each
// reading of a drawing makes its operations afresh, and a text's characters
// are then shared, not copied.
class HeldText {
 public:
  HeldText() = default;
  HeldText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
  const std::string& str() const {
    static const std::string none;
    return text_ ? *text_ : none;
  }

 private:
  std::shared_ptr<const std::string> text_;
};

// A text at the pen position. Its height stays in world units beside the
// width of the world window: each format scales text in its own way.
struct PageText {
  float height, window_width, angle;
  HeldText text;
};
// A dot at the pen position (marker type 0).
struct PageDot {};
// A colour image filling the page rectangle from (x1, y1) to (x2, y2); it
// leaves the pen and the line path as they were. The image is shared, not
// copied: a section image may hold a million cells.
struct PageImage {
  int x1, y1, x2, y2;
  std::shared_ptr<const PlotImage> image;
};

using PageOp = std::variant<PageMove, PageDraw, PageStroke, PagePen, PageText, PageDot, PageImage>;

// The operations of one plot, in order. A long powder pattern or a fine
// section records tens of thousands of moves and draws: each is held in 12
// bytes (a PageOp takes 40), the few pens, texts and images beside them. Read
// back, each comes out as its PageOp.
class PageOps {
 public:
  void push_back(const PageMove& m) { entries_.push_back({m.x, m.y, kMove}); }
  void push_back(const PageDraw& d) { entries_.push_back({d.x, d.y, kDraw}); }
  void push_back(const PageStroke&) { entries_.push_back({0, 0, kStroke}); }
  void push_back(const PageDot&) { entries_.push_back({0, 0, kDot}); }
  void push_back(PagePen p) { beside(pens_, std::move(p), kPen); }
  void push_back(PageText t) { beside(texts_, std::move(t), kText); }
  void push_back(PageImage i) { beside(images_, std::move(i), kImage); }

  void clear() {
    entries_.clear();
    pens_.clear();
    texts_.clear();
    images_.clear();
  }
  void reserve(std::size_t n) { entries_.reserve(n); }
  std::size_t size() const { return entries_.size(); }
  std::size_t capacity() const { return entries_.capacity(); }

 private:
  enum Kind : std::uint32_t { kMove, kDraw, kStroke, kDot, kPen, kText, kImage };
  // A move or a draw holds its point, an operation held beside its index.
  struct Entry {
    std::int32_t a, b;
    Kind kind;
  };
  template <class T>
  void beside(std::vector<T>& held, T op, Kind kind) {
    entries_.push_back({static_cast<std::int32_t>(held.size()), 0, kind});
    held.push_back(std::move(op));
  }

 public:
  class const_iterator {
   public:
    using value_type = PageOp;
    using difference_type = std::ptrdiff_t;
    const_iterator() = default;
    PageOp operator*() const {
      const Entry& e = *at_;
      switch (e.kind) {
        case kMove: return PageMove{e.a, e.b};
        case kDraw: return PageDraw{e.a, e.b};
        case kStroke: return PageStroke{};
        case kDot: return PageDot{};
        case kPen: return ops_->pens_[static_cast<std::size_t>(e.a)];
        case kText: return ops_->texts_[static_cast<std::size_t>(e.a)];
        case kImage: return ops_->images_[static_cast<std::size_t>(e.a)];
      }
      return PageStroke{};
    }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++at_;
      return was;
    }
    bool operator==(const const_iterator& o) const { return at_ == o.at_; }

   private:
    friend class PageOps;
    const_iterator(const PageOps* ops, const Entry* at) : ops_(ops), at_(at) {}
    const PageOps* ops_ = nullptr;
    const Entry* at_ = nullptr;
  };
  const_iterator begin() const { return {this, entries_.data()}; }
  const_iterator end() const { return {this, entries_.data() + entries_.size()}; }

 private:
  BulkVector<Entry> entries_;
  std::vector<PagePen> pens_;
  std::vector<PageText> texts_;
  std::vector<PageImage> images_;
};

// What one plot drew while it was recorded, in order.
struct PlotDrawing {
  PageSize page{0, 0};
  PageOps ops;
};

}  // namespace vesk
