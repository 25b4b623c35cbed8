#pragma once
// What an announced update must look like before the updater is given it. The version answer
// decides what the updater downloads and runs, and its fields travel in one "a|b|c|d" argument,
// so a field of the server's must not be able to add fields of its own or name another source.
// Stateless; any thread; never throws.
#include <string>

#include "net/HttpTransfer.h"
#include "update/UpdateRecord.h"

namespace update {

// The host of an http(s) address: the transfer's own reading of it (its same-host redirect rule).
using net::HostOfAddress;

// True when the record may go to the updater: name, version and download address are not empty
// and hold neither the separator "|" nor control characters; the version is one to four
// dot-separated decimal numbers; the download address is https on the update server's host
// (that of serverAddress) or on one of allowedHosts (comma-separated host names, the
// installation's [update] download_hosts). Otherwise false with *reason in English.
bool CheckUpdateOffer(const UpdateRecord& record, const std::string& serverAddress, const std::string& allowedHosts,
                      std::string* reason);

}  // namespace update
