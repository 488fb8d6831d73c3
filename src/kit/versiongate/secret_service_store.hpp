#pragma once

#include <chrono>
#include <string>

#include "versiongate/key_value_store.hpp"

namespace vorn {

// A store in the desktop's Secret Service (GNOME Keyring, KWallet and the
// like, through libsecret): one item per key in the default collection, with
// the attributes "service" = service and "account" = the key, holding the
// value's UTF-8 bytes.
//
// A desktop without a Secret Service is normal (a server, a CI machine, a
// minimal window manager), so the store then reads nothing and ignores
// writes, silently. It never starts a session bus of its own: without
// $DBUS_SESSION_BUS_ADDRESS or a socket at $XDG_RUNTIME_DIR/bus it does not
// try at all. A service that does not answer (hung, or waiting on an unlock
// prompt nobody answers) is given up on after timeout, per operation.
class SecretServiceStore final : public KeyValueStore {
 public:
  explicit SecretServiceStore(std::string service, std::chrono::milliseconds timeout = std::chrono::seconds(5));

  const std::string& service() const { return service_; }

  // Nothing also when the item's bytes are not valid UTF-8.
  std::optional<std::string> string(std::string_view key) const override;
  // Replaces the key's item, or removes it for an absent value.
  void set(std::optional<std::string> value, std::string_view key) override;

 private:
  std::string service_;
  std::chrono::milliseconds timeout_;
};

}  // namespace vorn
