#!/usr/bin/python3
# A loopback RTSP camera for the IP-camera tests: serves rtsp://127.0.0.1:<port>/cam with a
# moving H.264 test picture and an AAC tone. Usage: rtsp_camera.py PORT [WIDTHxHEIGHT]
# Runs until killed. Needs Debian's python3-gi and GStreamer's RTSP server.
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtspServer  # noqa: E402

port = sys.argv[1]
width, height = (sys.argv[2] if len(sys.argv) > 2 else "320x240").split("x")

Gst.init(None)
server = GstRtspServer.RTSPServer()
server.set_address("127.0.0.1")
server.set_service(port)
factory = GstRtspServer.RTSPMediaFactory()
factory.set_launch(
    f"( videotestsrc is-live=true pattern=ball ! video/x-raw,width={width},height={height},framerate=25/1 "
    "! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 ! rtph264pay name=pay0 pt=96 "
    "audiotestsrc is-live=true wave=sine freq=440 ! audio/x-raw,rate=48000,channels=2 "
    "! voaacenc ! rtpmp4apay name=pay1 pt=97 )")
factory.set_shared(True)
server.get_mount_points().add_factory("/cam", factory)
if server.attach(None) == 0:
    sys.exit("rtsp_camera: cannot listen on port " + port)
print("ready", flush=True)
GLib.MainLoop().run()
