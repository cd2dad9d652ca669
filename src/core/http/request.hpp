// One request as an operation describes it; the client checks it before anything is sent.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace core::http {

enum class Method { get, post };

struct Header {
  std::string name;
  std::string value;
};

struct Request {
  Method method = Method::get;
  std::string address;
  std::vector<Header> headers;
  // Sent with "content-type: application/json" unless `headers` names another type.
  std::optional<std::string> json_body;
  // Sent as "authorization: Bearer <token>"; never written into error texts or logs.
  std::optional<std::string> bearer_token;
  // The body holds a secret (a sign-in code): the same transport rule as a bearer token applies.
  bool carries_secret = false;
  // Signed download addresses carry their tokens in the query: keep it out of error texts.
  bool hide_query_in_errors = false;
};

}  // namespace core::http
