// object_list.h -- the type-level object lists: creation order, removal of
// the current object during a walk, shared (counted) ownership.
//
// A type's list is held as std::shared_ptr<ObjectList<T>>: null while the
// type has no list (at start and after the objects are cleared), empty once
// made. The list owns its objects; anything else that keeps a shared_ptr to
// one (a block's `hitby`) keeps it readable after it has left the list.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

template <class T>
class ObjectList;

// Base of every object that lives in an ObjectList<T>.
template <class T>
class Listed {
 public:
  // True while the object is in a list.
  bool InList() const { return owner_ != nullptr; }

 protected:
  Listed() = default;
  ~Listed() = default;
  Listed(const Listed&) = delete;
  Listed& operator=(const Listed&) = delete;

  // Takes the object out of its list; nothing when it is in none.
  void Unlist() {
    if (owner_ != nullptr) owner_->RemoveSlot(slot_);
  }

 private:
  friend class ObjectList<T>;
  ObjectList<T>* owner_ = nullptr;
  std::size_t slot_ = 0;
};

template <class T>
class ObjectList {
 public:
  ObjectList() = default;
  ObjectList(const ObjectList&) = delete;
  ObjectList& operator=(const ObjectList&) = delete;
  ~ObjectList() {
    for (auto& object : slots_) {
      if (object) object->Listed<T>::owner_ = nullptr;
    }
  }

  // Appends `object` at the end, in creation order.
  void Append(std::shared_ptr<T> object) {
    Listed<T>& link = *object;
    link.owner_ = this;
    link.slot_ = slots_.size();
    slots_.push_back(std::move(object));
    ++size_;
  }

  // Visits every object in creation order. The visitor may remove the
  // current object or any other; a removed object is not visited later in
  // the walk, and objects appended during the walk are visited too.
  template <class Visitor>
  void ForEach(Visitor&& visit) {
    ++walks_;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (!slots_[i]) continue;
      std::shared_ptr<T> current = slots_[i];  // alive through its own removal
      visit(*current);
    }
    --walks_;
    CompactIfIdle();
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // The last object in creation order, or null.
  std::shared_ptr<T> Last() const {
    for (std::size_t i = slots_.size(); i > 0; --i) {
      if (slots_[i - 1]) return slots_[i - 1];
    }
    return nullptr;
  }

 private:
  friend class Listed<T>;

  void RemoveSlot(std::size_t slot) {
    std::shared_ptr<T> removed = std::move(slots_[slot]);
    removed->Listed<T>::owner_ = nullptr;
    --size_;
    holes_ = true;
    CompactIfIdle();
    // `removed` may free the object here, after the list is consistent.
  }

  // Closes the holes left by removals, but never under a running walk.
  void CompactIfIdle() {
    if (walks_ > 0 || !holes_) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (!slots_[i]) continue;
      if (kept != i) slots_[kept] = std::move(slots_[i]);
      slots_[kept]->Listed<T>::slot_ = kept;
      ++kept;
    }
    slots_.resize(kept);
    holes_ = false;
  }

  std::vector<std::shared_ptr<T>> slots_;
  std::size_t size_ = 0;
  int walks_ = 0;
  bool holes_ = false;
};

// Walks a type's list in creation order; nothing when it is null. The list
// is held for the walk, so it stays alive even if the type's reference to it
// is replaced meanwhile.
template <class T, class Visitor>
void Walk(std::shared_ptr<ObjectList<T>> list, Visitor&& visit) {
  if (list) list->ForEach(std::forward<Visitor>(visit));
}

// Makes an object of type U (T or a type derived from it) and appends it to
// `list`, making the list first when it is null.
template <class U, class T, class... Args>
std::shared_ptr<U> AppendNew(std::shared_ptr<ObjectList<T>>& list, Args&&... args) {
  if (!list) list = std::make_shared<ObjectList<T>>();
  auto object = std::make_shared<U>(std::forward<Args>(args)...);
  list->Append(object);
  return object;
}
