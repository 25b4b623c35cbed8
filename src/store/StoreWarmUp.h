#pragma once
// Opens the unit's encrypted database in the background while the start's checks are on screen.
// The pass phrase's key derivation (tens of milliseconds) runs at the first read of an encrypted
// database; done here, the load of the unit data at its own step no longer waits for it on the GUI
// thread. The warm-up decides nothing: it only reads (no row is written; a missing file is not
// created and not reported; a read that fails is logged as every read of the store is), and
// LoadUnitData still makes every check and write at its step, after Wait().
#include <functional>
#include <future>

namespace store {

class COperateDb;

class StoreWarmUp {
 public:
  // store: the store to open (the process's by default); it outlives the warm-up.
  explicit StoreWarmUp(std::function<COperateDb&()> store = DefaultStore()) : store_(std::move(store)) {}
  ~StoreWarmUp();
  StoreWarmUp(const StoreWarmUp&) = delete;
  StoreWarmUp& operator=(const StoreWarmUp&) = delete;

  // Starts the background open once; later calls do nothing.
  void Start();
  // Until a started warm-up is over (at once when none was started).
  void Wait();
  // Whether the last warm-up read the database (tests).
  bool warmed() const { return warmed_; }

 private:
  static std::function<COperateDb&()> DefaultStore();

  std::function<COperateDb&()> store_;
  std::future<bool> running_;
  bool started_ = false;
  bool warmed_ = false;
};

}  // namespace store
