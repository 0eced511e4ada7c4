/*
 * Checks the text and number forms of MAC and IP addresses, percent coding, the list of network
 * adapters and the Socket class. Conversions are compared with fixed values, but adapters only
 * with general rules, because the machine decides which ones exist. Sockets exchange data over the
 * loopback address, on ports the system picks, so no fixed port has to be free. Their steps depend
 * on order: a port is known only after Bind, and a server must listen before a client connects.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "foundation/NetworkAdapter.h"
#include "foundation/PercentCoding.h"
#include "foundation/Socket.h"

namespace ox::test {
namespace {

using testing::IsEmpty;
using testing::Not;

constexpr std::uint32_t kLoopback = 0x7F000001;

TEST(Mac, HasATextForm) {
    const std::uint64_t mac = 0x01020304050A;
    EXPECT_EQ(macToString(mac), "01:02:03:04:05:0a");
    EXPECT_EQ(macFromString("01:02:03:04:05:0a"), mac);
    // An empty group is skipped and capital digits are accepted.
    EXPECT_EQ(macFromString("01:02::03:04:05:0A"), mac);
    // Too few groups or a wrong digit give 0, so 0 stands for a failed conversion.
    EXPECT_EQ(macFromString("01:02:03:04:05"), 0U);
    EXPECT_EQ(macFromString("01:02:03:04:05:0g"), 0U);
    std::uint32_t high = 0, low = 0;
    macToParts(mac, high, low);
    // The high part holds the upper 16 of the 48 bits, the low part the other 32.
    EXPECT_EQ(high, 0x0102U);
    EXPECT_EQ(low, 0x0304050AU);
    EXPECT_EQ(macFromParts(high, low), mac);
    EXPECT_EQ(macToString(high, low), "01:02:03:04:05:0a");
}

TEST(Mac, CodesTheDeviceFamilyInTheMakersBlock) {
    // A MAC has the maker's number in its upper 24 bits and the serial in the lower 24.
    const auto maker = [](std::uint32_t serial) { return (std::uint64_t{kMakerOui} << 24) | serial; };
    struct Case {
        std::uint32_t serial;
        std::uint32_t family;
    };
    // Most serials sit on the edge of a range: 0x307FFF still belongs to family 0x10004, and
    // 0x308000, one further, to none.
    const Case cases[] = {
        {0x304000, 0x10004}, {0x307FFF, 0x10004}, {0x308000, 0},       {0x400000, 0x10001}, {0x61FFFF, 0x10003},
        {0x708000, 0x10003}, {0x70C000, 0x10006}, {0x70D000, 0},       {0x000B00, 0x30000}, {0x000C00, 0},
        {0x807FFF, 0x30000}, {0x910000, 0x30001}, {0x927FFF, 0x30003}, {0x928000, 0},       {0xFFFFFF, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(deviceFamilyFromMAC(maker(c.serial)), c.family) << std::hex << c.serial;
    }
    // The serial 0x400000 has a family in the table above, but under another maker's number it has
    // none.
    EXPECT_EQ(deviceFamilyFromMAC(0x001122400000), 0U);
    std::uint32_t high = 0, low = 0;
    macToParts(maker(0x400000), high, low);
    EXPECT_TRUE(isMakerMAC(high, low));
    // The high part lies wholly within the maker's number, so one changed bit there makes it a
    // different maker.
    EXPECT_FALSE(isMakerMAC(high ^ 1, low));
}

TEST(Ip, ConvertsAddresses) {
    EXPECT_TRUE(isMulticastAddress(ipFromString("224.0.0.1")));
    EXPECT_TRUE(isMulticastAddress(ipFromString("239.255.255.255")));
    EXPECT_FALSE(isMulticastAddress(ipFromString("240.0.0.1")));
    EXPECT_EQ(ipFromString("127.0.0.1"), kLoopback);
    // All bits set means failure, which is also the value of 255.255.255.255.
    EXPECT_EQ(ipFromString("no address"), 0xFFFFFFFFU);
    // inetAddr returns network byte order, unlike ipFromString, so its result has to be converted
    // first.
    EXPECT_EQ(netToHost32(inetAddr("10.1.2.3")), 0x0A010203U);
    EXPECT_EQ(ipToString(0xC0A80001), "192.168.0.1");
    EXPECT_EQ(netToHost16(hostToNet16(0x1234)), 0x1234);
    EXPECT_EQ(hostToNet32(0x01020304), netToHost32(0x01020304));
}

TEST(PercentCoding, EncodesWhatIsNotSafeInAUrl) {
    // A backslash becomes a slash and a space %20. The percent sign stays, so text that is already
    // encoded isn't encoded twice.
    EXPECT_EQ(percentEncode("C:\\Program Files\\x%y"), "C:/Program%20Files/x%y");
    EXPECT_EQ(percentEncode("a\"^&`<>[]{}\tb\x7f\xe9"), "a%22%5e%26%60%3c%3e%5b%5d%7b%7d%09b\x7f\xe9");
    EXPECT_FALSE(isUrlSafeChar(' '));
    EXPECT_TRUE(isUrlSafeChar('%'));
    EXPECT_TRUE(isUrlSafeChar(200));
}

TEST(PercentCoding, DecodesEveryCompleteEscape) {
    EXPECT_EQ(percentDecode("%41b%41"), "AbA");
    EXPECT_EQ(percentDecode("a%20b"), "a b");
    // An escape cut off by the end of the text is kept as it is.
    EXPECT_EQ(percentDecode("ab%4"), "ab%4");
    EXPECT_EQ(percentDecode("ab%"), "ab%");
    // Wrong digits count as 0, so %zz becomes a zero byte. The explicit length keeps the expected
    // string from ending at that byte.
    EXPECT_EQ(percentDecode("%zz!"), std::string("\0!", 2));
    // The way back isn't exact: the backslash returns as a slash.
    EXPECT_EQ(percentDecode(percentEncode("x y\\z")), "x y/z");
}

TEST(Adapters, EveryAdapterHasAnAddressAGatewayAndAMask) {
    // Starts with an entry that has no addresses. If the call left it in place, the checks in the
    // loop would fail on it.
    std::vector<NetworkAdapterInfo> adapters{NetworkAdapterInfo(true, {}, {}, {}, 0, 0, 0, 0, "", "")};
    const std::size_t count = getNetworkAdapterInfo(adapters);
    EXPECT_EQ(count, adapters.size());
    for (const NetworkAdapterInfo& adapter : adapters) {
        EXPECT_THAT(adapter.ipAddresses, Not(IsEmpty())) << adapter.adapterName;
        EXPECT_THAT(adapter.gateways, Not(IsEmpty())) << adapter.adapterName;
        EXPECT_EQ(adapter.netMasks.size(), adapter.ipAddresses.size()) << adapter.adapterName;
    }
}

TEST(Adapters, AreTheSameByFlagMacAndFirstAddresses) {
    const NetworkAdapterInfo a(true, {"10.0.0.2", "10.0.0.3"}, {"10.0.0.1"}, {"255.0.0.0", "255.0.0.0"}, 1, 2, 1500,
                               1000, "eth0", "first");
    // The second address, the mask, the names and two of the numbers differ from the first
    // adapter's, and the two still compare equal.
    const NetworkAdapterInfo b(true, {"10.0.0.2"}, {"10.0.0.1"}, {"255.255.0.0"}, 1, 2, 9000, 100, "eth1", "second");
    EXPECT_EQ(a, b);
    // Here the first gateway differs, and that alone separates it from the adapter before.
    const NetworkAdapterInfo c(true, {"10.0.0.2"}, {"10.0.0.9"}, {"255.0.0.0"}, 1, 2, 1500, 1000, "eth0", "first");
    EXPECT_FALSE(a == c);
}

TEST(Socket, ADatagramReachesItsPort) {
    Socket receiver(stUDP);
    // Port 0 lets the system choose a free port, which is then asked for.
    ASSERT_EQ(receiver.Bind(0, "127.0.0.1"), 0);
    const std::uint16_t port = receiver.GetLocalPort();
    ASSERT_NE(port, 0);

    char buffer[16] = {};
    std::uint32_t count = 99;
    // Nothing has been sent yet. The call must fail and replace the 99 in count, so no stale
    // number is taken for received bytes.
    EXPECT_FALSE(receiver.Receive(buffer, sizeof buffer, 0, count));
    EXPECT_EQ(count, 0U);

    Socket sender(stUDP);
    ASSERT_TRUE(sender.SendTo(kLoopback, port, "hello", 5, count));
    EXPECT_EQ(count, 5U);
    ASSERT_TRUE(receiver.Receive(buffer, sizeof buffer, 60000, count));
    EXPECT_EQ(std::string(buffer, count), "hello");
}

TEST(Socket, ConnectsOnce) {
    Socket server(stTCP);
    ASSERT_EQ(server.Bind(0, "127.0.0.1"), 0);
    ASSERT_EQ(server.Listen(0), 0);
    Socket client(stTCP);
    EXPECT_EQ(client.GetRemoteAddress(), 0U);
    EXPECT_EQ(client.GetLocalAddress(), 0U);
    // The server never accepts: the system completes the connection for a listening socket by
    // itself.
    ASSERT_EQ(client.Connect(server.GetLocalPort(), "127.0.0.1"), 0);
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(client.GetRemoteAddress(), kLoopback);
    EXPECT_EQ(client.GetLocalAddress(), kLoopback);
    EXPECT_EQ(client.GetRemotePort(), server.GetLocalPort());
    // A connected socket refuses with -1. After Disconnect the same call gives -2, so callers can
    // tell the two states apart.
    EXPECT_EQ(client.Connect(server.GetLocalPort(), kLoopback), -1);
    std::uint32_t count = 0;
    EXPECT_TRUE(client.Send("abc", 3, count));
    EXPECT_EQ(count, 3U);

    EXPECT_EQ(client.Disconnect(), 0);
    EXPECT_FALSE(client.IsConnected());
    // Disconnecting twice is no error.
    EXPECT_EQ(client.Disconnect(), 0);
    EXPECT_EQ(client.Connect(1, kLoopback), -2);
    EXPECT_FALSE(client.Send("abc", 3, count));
    EXPECT_EQ(client.Bind(0, ""), -1);
    // A disconnected socket can't be bound again until it is built anew.
    client.Reconstruct(stTCP);
    EXPECT_EQ(client.Bind(0, ""), 0);
}

TEST(Socket, ReportsItsBufferSizes) {
    Socket socket(stUDP);
    std::uint32_t size = 65536;
    // The size goes in as a wish and comes back as what the system granted, which is why it is
    // compared with the reported value below.
    socket.SetReceiveBufferSize(size);
    EXPECT_GE(size, 65536U);  // the system may round it up
    std::uint32_t reported = 0;
    EXPECT_TRUE(socket.GetReceiveBufferSize(reported));
    EXPECT_EQ(reported, size);

    // 7 is neither of the two types used above, and an object made with it fails every call below.
    Socket none(7);
    EXPECT_FALSE(none.SetSendBufferSize(size));
    EXPECT_FALSE(none.GetSendBufferSize(size));
    EXPECT_EQ(none.JoinMulticastGroup(0, ipFromString("239.1.2.3")), -1);
    EXPECT_EQ(none.LeaveMulticastGroup(0, ipFromString("239.1.2.3")), -1);
    // A group that was never joined cannot be left: the system's error.
    EXPECT_GT(socket.LeaveMulticastGroup(0, ipFromString("239.1.2.3")), 0);
}

}  // namespace
}  // namespace ox::test
