/*
 * Runs canned_server.py as a test server over a private temporary folder and feeds it replies
 * through files in that folder. Route records the replies for each path, and after every change
 * WriteRoutes rewrites routes.json, with one body file per reply. The constructor writes the
 * routes, still empty, before starting the server, and the destructor stops the server before
 * deleting the folder. RequestLog reads back what the server logged there.
 */
#include "support_services.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "CatalogueUpdate.h"

namespace {

std::filesystem::path MakeFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kestal-service-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so on success pattern
  // holds the new folder's name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for the server");
  return pattern;
}

void WriteFile(const std::filesystem::path& Path, const std::string& Bytes) {
  // Binary mode writes the bytes unchanged, with no newline translation, and trunc drops any
  // earlier content.
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out << Bytes;
}

std::string JsonString(const std::string& S) {
  std::string r = "\"";
  for (char c : S) {
    // Only a quote or a backslash gets a backslash before it: a"b becomes "a\"b".
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r + "\"";
}

}  // namespace

TCannedService::TCannedService(TTls Tls) : FFolder(MakeFolder()), FTls(Tls) {
  // routes.json exists, as {}, before the server starts.
  WriteRoutes();
  std::vector<std::string> args{FFolder.string()};
  if (Tls != Plain) {
    std::filesystem::create_directory(FFolder / "certs");
    args.push_back("--tls");
    args.push_back((FFolder / "certs").string());
    if (Tls == UntrustedTls) args.push_back("--untrusted");
  }
  FServer = std::make_unique<nettest::TTestServer>("canned_server.py", args);
}

TCannedService::~TCannedService() {
  // The server is stopped first so it no longer uses the folder. The error_code overload keeps a
  // failed removal from throwing out of the destructor.
  FServer.reset();
  std::error_code ec;
  std::filesystem::remove_all(FFolder, ec);
}

void TCannedService::Route(const std::string& Path, const std::vector<TCannedReply>& Replies) {
  // A known path has its replies replaced instead of getting a second entry. Either way the whole
  // routes file is rewritten.
  for (auto& r : FRoutes)
    if (r.first == Path) {
      r.second = Replies;
      WriteRoutes();
      return;
    }
  FRoutes.emplace_back(Path, Replies);
  WriteRoutes();
}

void TCannedService::WriteRoutes() {
  std::string json = "{";
  for (std::size_t i = 0; i < FRoutes.size(); ++i) {
    json += (i ? "," : "") + JsonString(FRoutes[i].first) + ":[";
    for (std::size_t k = 0; k < FRoutes[i].second.size(); ++k) {
      const TCannedReply& r = FRoutes[i].second[k];
      // FBodies only grows, so each rewrite writes new body1, body2, ... files and never
      // overwrites an earlier one.
      const std::string body = "body" + std::to_string(++FBodies);
      WriteFile(FFolder / body, r.Body);
      // One route with one default reply gives
      // {"/p":[{"status":200,"body":"body1","mode":"normal"}]}. The location key is added only
      // when Location is set.
      json += std::string(k ? "," : "") + "{\"status\":" + std::to_string(r.Status) +
              ",\"body\":" + JsonString(body) + ",\"mode\":" + JsonString(r.Mode) +
              (r.Location.empty() ? "" : ",\"location\":" + JsonString(r.Location)) + "}";
    }
    json += "]";
  }
  WriteFile(FFolder / "routes.tmp", json + "}");
  // Writing a temporary file and then renaming it replaces routes.json in one step. The server
  // therefore reads either the old routes or the new ones, never a half-written file.
  std::filesystem::rename(FFolder / "routes.tmp", FFolder / "routes.json");
}

std::string TCannedService::BaseUrl() const {
  return FServer->Url(FTls == Plain ? "http" : "https", "");
}

std::string TCannedService::RequestLog() const {
  // If nothing has been logged yet, the file does not open, nothing is read and the result is
  // empty.
  std::ifstream in(FFolder / "requests.log", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string CatalogueReply(const std::vector<std::string>& Rows) {
  // Every line ends in CR LF, and a blank line comes after the table, before the closing tags.
  std::string s = "<html><body>\r\n<pre>\r\n" + std::string(CatalogueUpdate::HeaderLine) + "\r\n" +
                  " ; ;(deg);(deg);(s);(cm^-3 pc);(ms);(mJy);(mJy);(kpc);(Yr);\r\n";
  int n = 0;
  for (const auto& r : Rows) s += std::to_string(++n) + ";" + r + "\r\n";
  return s + "\r\n</pre>\r\n</body></html>\r\n";
}
