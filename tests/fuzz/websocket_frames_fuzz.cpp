// What a WebSocket server sends our client: the opening answer, then frames (data, pings,
// fragments, close, garbage). The client's reader is the WebSocket library's connection and
// protocol processor with the settings our client uses; here it runs on the library's in-memory
// transport, so the bytes reach exactly the code a socket's bytes reach. An input that starts
// like an HTTP answer is the server's whole reply; any other follows a valid opening answer, so
// the fuzzer spends its time on the frames.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include <websocketpp/base64/base64.hpp>
#include <websocketpp/client.hpp>
#include <websocketpp/config/core_client.hpp>
#include <websocketpp/sha1/sha1.hpp>

namespace {

using Client = websocketpp::client<websocketpp::config::core_client>;

// The "Sec-WebSocket-Accept" a server gives for the client's key.
std::string AcceptFor(const std::string& key) {
    const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char hash[20];
    websocketpp::sha1::calc(text.data(), text.size(), hash);
    return websocketpp::base64_encode(hash, sizeof hash);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Client client;
    client.clear_access_channels(websocketpp::log::alevel::all);
    client.clear_error_channels(websocketpp::log::elevel::all);
    std::ostringstream sent;
    client.register_ostream(&sent);
    client.set_open_handler([](websocketpp::connection_hdl) {});
    client.set_fail_handler([](websocketpp::connection_hdl) {});
    client.set_close_handler([](websocketpp::connection_hdl) {});

    websocketpp::lib::error_code error;
    Client::connection_ptr connection = client.get_connection("ws://127.0.0.1:9/stream", error);
    if (error) return 0;
    client.connect(connection);

    const std::string input(reinterpret_cast<const char*>(data), size);
    if (input.rfind("HTTP", 0) != 0) {
        const std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                   "Sec-WebSocket-Accept: " +
                                   AcceptFor(connection->get_request_header("Sec-WebSocket-Key")) + "\r\n\r\n";
        connection->read_all(answer.data(), answer.size());
    }
    connection->read_all(input.data(), input.size());
    // What our client does while open: send a binary message.
    const uint8_t payload[16] = {};
    connection->send(payload, sizeof payload, websocketpp::frame::opcode::binary);
    connection->eof();
    return 0;
}
