/*
 * Pins what build_app_context declares for the launcher: the content security policy built from a
 * host name, the product identity, the one main window's geometry, the updater endpoint and key,
 * the icon, the capability windows and the embedded page. The expected values are literals, so any
 * change to the built context must be matched here.
 */
#include "app/app_context.hpp"

#include <gtest/gtest.h>

#include "build_config.hpp"

using namespace desktop;
using namespace app;

namespace {

TEST(AppContext, PolicyHasItsFourDirectivesInOrder) {
  EXPECT_EQ(content_security_policy("example.com"),
            "default-src 'self'; img-src 'self' asset: http://asset.localhost data: https://example.com "
            "https://assets.example.com; style-src 'self' 'unsafe-inline'; connect-src 'self' ipc: "
            "http://ipc.localhost https://example.com https://auth.example.com");
}

TEST(AppContext, DeclaresTheLauncherWindowIdentityAndUpdater) {
  const AppContext context = build_app_context();
  EXPECT_EQ(context.identity.product_name, "Rozavudi");
  EXPECT_EQ(context.identity.version, "0.9.0");
  EXPECT_EQ(context.identity.identifier, std::string(build_config::identifier));
  EXPECT_TRUE(context.identity.identifier.ends_with(".launcher"));

  ASSERT_EQ(context.windows.size(), 1u);
  const WindowSpec& main = context.windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "Rozavudi");
  EXPECT_EQ(main.width, 1180);
  EXPECT_EQ(main.height, 760);
  EXPECT_EQ(main.min_width, 860);
  EXPECT_EQ(main.min_height, 600);
  EXPECT_TRUE(main.center);
  EXPECT_EQ(main.background, "#141F3A");

  ASSERT_EQ(context.updater.endpoints.size(), 1u);
  // The endpoint is built from the build-time platform host, so the test holds whatever host the
  // build was configured with.
  EXPECT_EQ(context.updater.endpoints[0],
            "https://" + std::string(build_config::platform_host) + "/download/launcher/latest.json");
  // Only the byte lengths of the key and the icon are checked, not their content.
  EXPECT_EQ(context.updater.public_key.size(), 152u);
  EXPECT_EQ(context.icon.rgba.size(), 4096u);

  // Plugin commands are granted to the launcher window only.
  for (const Capability& capability : context.capabilities) EXPECT_EQ(capability.windows, std::vector<std::string>{"main"});
}

// The page must decompress and hold the empty root div, and exactly five script hashes must be
// listed, each in the quoted 'sha256- form.
TEST(AppContext, EmbedsTheBuiltPageWithScriptHashes) {
  const AssetTable& assets = *build_app_context().assets;
  ASSERT_NE(find_asset(assets, "/index.html"), nullptr);
  const auto page = decompress_asset(*find_asset(assets, "/index.html"));
  ASSERT_TRUE(page) << page.error();
  EXPECT_NE(page->find("<div id=\"root\"></div>"), std::string::npos);
  EXPECT_EQ(assets.script_hash_sources.size(), 5u);
  for (std::string_view source : assets.script_hash_sources) EXPECT_TRUE(source.starts_with("'sha256-")) << source;
}

}  // namespace
