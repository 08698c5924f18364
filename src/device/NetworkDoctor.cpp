/*
 * Builds a list of findings by taking a port's address through stages that depend on one another:
 * parse, resolve, connect, ask. A stage that fails adds its reason as the last finding and ends
 * the run, so the earlier Ok entries show how far it got. One link object serves the last two
 * stages, because the question travels over the connection the stage before it opened.
 */
#include "device/NetworkDoctor.h"

namespace strandix {

namespace {

Finding Ok(std::string text) { return {FindingLevel::Ok, std::move(text)}; }
Finding Fail(std::string text) { return {FindingLevel::Fail, std::move(text)}; }

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  // The separator stays empty until something has been joined, so "a" and "b" give "a, b".
  for (const std::string& text : texts) joined += (joined.empty() ? "" : ", ") + text;
  return joined;
}

}  // namespace

std::vector<Finding> DiagnoseNetworkPort(const std::string& portLabel, const std::string& name,
                                         const NetworkLimits& limits) {
  std::vector<Finding> findings;
  const std::optional<NetworkPortAddress> address = ParseNetworkPortName(name);
  if (!address) {
    findings.push_back(Fail(portLabel + " is " + name +
                            ", which is no network port address (rfc2217://HOST:PORT or socket://HOST:PORT)"));
    return findings;
  }
  const bool rfc2217 = address->protocol == NetworkPortAddress::Protocol::Rfc2217;
  findings.push_back(Ok(portLabel + " is " + name + ", a network serial server (" +
                        (rfc2217 ? "RFC 2217: the line settings travel with the data"
                                 : "raw TCP: the server's line settings are fixed") +
                        ")"));

  std::string error;
  const std::vector<std::string> addresses = ResolveNetworkHost(*address, error);
  if (addresses.empty()) {
    findings.push_back(Fail("cannot find host '" + address->host + "': " + error));
    return findings;
  }
  findings.push_back(Ok("host " + address->host + " is " + Joined(addresses)));

  // Stands outside the try blocks because its CSerialException is for a name that does not parse,
  // and the same name has parsed above.
  const std::unique_ptr<NetworkSerialLink> link = MakeNetworkSerialLink(name, limits);
  try {
    link->ConnectOnly();
  } catch (const CSerialException& failure) {
    findings.push_back(Fail("no connection to " + address->host + " port " + address->port + ": " +
                            failure.Reason() + " (is the server running, and is the port right?)"));
    return findings;
  }
  findings.push_back(Ok("the server accepts a connection on port " + address->port));

  try {
    // Closes the connection on success as well as on failure. A raw TCP link has no rate to tell:
    // it listens for the refusal window and returns nothing, hence the second wording.
    const std::optional<std::uint32_t> rate = link->AskServer();
    if (rate) {
      findings.push_back(Ok("the server takes line settings (RFC 2217); its port runs at " + std::to_string(*rate) +
                            " baud now"));
    } else {
      findings.push_back(Ok("the server keeps the connection open (no other connection holds its port)"));
    }
  } catch (const CSerialException& failure) {
    // The link reports this code when the server's parting words contain one of the known in-use
    // texts; other refusals carry the server's own words in the reason.
    if (failure.m_dwError == CSerialException::kPortInUse) {
      findings.push_back(Fail("the server's port is used by another connection: close the other program first"));
    } else {
      findings.push_back(Fail("the server: " + failure.Reason()));
    }
  }
  return findings;
}

}  // namespace strandix
