#pragma once
// Gives a test's prosody server the IM accounts of the simulated platform's users (GET
// /sim/users), so that the IM login that follows a password or QR login succeeds.
#include <string>

namespace testsupport {

class SimFixture;
class ProsodyFixture;

// False with error when the user list could not be read or an account could not be made.
bool RegisterSimImAccounts(const SimFixture& sim, ProsodyFixture& server, std::string* error = nullptr);

}  // namespace testsupport
