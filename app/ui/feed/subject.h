#pragma once
#include <algorithm>
#include <utility>
#include <vector>

namespace halvex::ui {

// The side of a view that redraws when an observed value changes.
class Observer {
public:
  virtual ~Observer() = default;
  virtual void rebuild() = 0;
};

// An observable value. Setting it notifies a copy of the observer list in registration order, so
// an observer that joins or leaves during a notification is seen at the next one.
template <typename T>
class Subject {
public:
  explicit Subject(T initial = T{}) : data_(std::move(initial)) {}
  const T& data() const { return data_; }
  void setData(T value) {
    data_ = std::move(value);
    for (auto* observer : std::vector<Observer*>(observers_)) {
      if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) observer->rebuild();
    }
  }
  void addObserver(Observer* observer) { observers_.push_back(observer); }
  void removeObserver(Observer* observer) { std::erase(observers_, observer); }
  size_t observerCount() const { return observers_.size(); }

private:
  T data_;
  std::vector<Observer*> observers_;
};

}  // namespace halvex::ui
