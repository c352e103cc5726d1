// An error with the number and text the program's messages show ("Error: " +
// number + line break + text ...), raised by the map tree and the layer loader.
#pragma once

#include <stdexcept>
#include <string>

namespace tractview::core {

class AppError : public std::runtime_error {
  public:
    AppError(long number, const std::string& text) : std::runtime_error(text), number_(number) {}
    long number() const { return number_; }

  private:
    long number_;
};

// The numbers of the errors the collections and conversions raise.
namespace err {
inline constexpr long InvalidCall = 5;  // a collection item that is not there
inline constexpr long TypeMismatch = 13;
inline constexpr long SubscriptOutOfRange = 9;
inline constexpr long DuplicateKey = 457;
inline constexpr long DatabaseError = 3078;  // the engine could not run a text
}  // namespace err

// Ends the program once its message has been shown (or none is due).
class EndProgram : public std::runtime_error {
  public:
    explicit EndProgram(const std::string& why, int exitCode = 0)
        : std::runtime_error(why), exitCode_(exitCode) {}
    int exitCode() const { return exitCode_; }

  private:
    int exitCode_;
};

}  // namespace tractview::core
