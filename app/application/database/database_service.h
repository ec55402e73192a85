#pragma once

namespace halvex {

// Closes the local database and its connection worker (the end of a background upload run).
class DatabaseService {
public:
  virtual ~DatabaseService() = default;
  virtual void close() = 0;
};

}  // namespace halvex
