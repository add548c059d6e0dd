// The MPRIS 2 bus object: it answers every message at /org/mpris/MediaPlayer2
// itself (a virtual object), so a call with wrong arguments gets a D-Bus
// error reply and never reaches the program.
#include <QDBusObjectPath>
#include <QDBusVariant>

#include "platform/qt/media_remote_bus.h"

namespace platform::mpris {
namespace {

const char* const Introspection = R"(
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition">
      <arg direction="in" name="TrackId" type="o"/>
      <arg direction="in" name="Position" type="x"/>
    </method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="LoopStatus" type="s" access="readwrite"/>
    <property name="Rate" type="d" access="read"/>
    <property name="Shuffle" type="b" access="readwrite"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
)";

bool LoopFromName(const QString& name, MediaLoop& loop) {
    for (MediaLoop candidate : {MediaLoop::None, MediaLoop::Track, MediaLoop::Playlist}) {
        if (name == QLatin1String(LoopName(candidate))) {
            loop = candidate;
            return true;
        }
    }
    return false;
}


}  // namespace

const MprisObject::Method* MprisObject::FindMethod(const QDBusMessage& message, bool& interfaceKnown) {
    static const Method methods[] = {
        {IntrospectableInterface, "Introspect", "", &MprisObject::Introspect},
        {PropertiesInterface, "Get", "ss", &MprisObject::Get},
        {PropertiesInterface, "GetAll", "s", &MprisObject::GetAll},
        {PropertiesInterface, "Set", "ssv", &MprisObject::Set},
        {RootInterface, "Raise", "", &MprisObject::Raise},
        {RootInterface, "Quit", "", &MprisObject::Quit},
        {PlayerInterface, "Next", "", &MprisObject::Next},
        {PlayerInterface, "Previous", "", &MprisObject::Previous},
        {PlayerInterface, "Pause", "", &MprisObject::Pause},
        {PlayerInterface, "PlayPause", "", &MprisObject::PlayPause},
        {PlayerInterface, "Stop", "", &MprisObject::Stop},
        {PlayerInterface, "Play", "", &MprisObject::Play},
        {PlayerInterface, "Seek", "x", &MprisObject::Seek},
        {PlayerInterface, "SetPosition", "ox", &MprisObject::SetPosition},
        {PlayerInterface, "OpenUri", "s", &MprisObject::OpenUri},
    };
    // A call without an interface goes to the first method of that name.
    interfaceKnown = message.interface().isEmpty();
    for (const Method& method : methods) {
        bool sameInterface = message.interface().isEmpty() || message.interface() == method.interface;
        interfaceKnown = interfaceKnown || message.interface() == method.interface;
        if (sameInterface && message.member() == QLatin1String(method.name)) return &method;
    }
    return nullptr;
}

bool MprisObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    bool interfaceKnown = false;
    const Method* method = FindMethod(message, interfaceKnown);
    QDBusMessage reply;
    if (!method) {
        reply = message.createErrorReply(interfaceKnown ? QDBusError::UnknownMethod : QDBusError::UnknownInterface,
                                         QStringLiteral("No method %1 here").arg(message.member()));
    } else if (message.signature() != QLatin1String(method->signature)) {
        reply = message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("%1 takes (%2), not (%3)")
                                                                      .arg(message.member(), QLatin1String(method->signature),
                                                                           message.signature()));
    } else {
        reply = (this->*method->handler)(message);
    }
    connection.send(reply);
    return true;
}

QString MprisObject::introspect(const QString&) const { return QString::fromLatin1(Introspection); }

QDBusMessage MprisObject::Introspect(const QDBusMessage& message) {
    QString xml = QStringLiteral(
        "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n"
        "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
        "    <method name=\"Introspect\"><arg name=\"xml_data\" type=\"s\" direction=\"out\"/></method>\n"
        "  </interface>\n"
        "  <interface name=\"org.freedesktop.DBus.Properties\">\n"
        "    <method name=\"Get\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"property_name\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" direction=\"out\"/></method>\n"
        "    <method name=\"GetAll\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"values\" type=\"a{sv}\" direction=\"out\"/></method>\n"
        "    <method name=\"Set\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"property_name\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" direction=\"in\"/></method>\n"
        "    <signal name=\"PropertiesChanged\"><arg name=\"interface_name\" type=\"s\"/>"
        "<arg name=\"changed_properties\" type=\"a{sv}\"/><arg name=\"invalidated_properties\" type=\"as\"/></signal>\n"
        "  </interface>");
    xml += introspect(message.path());
    xml += QStringLiteral("</node>\n");
    return message.createReply(xml);
}

QVariantMap MprisObject::PropertiesOf(const QString& interface, bool& known) const {
    known = true;
    if (interface == RootInterface) return remote_.RootProperties();
    if (interface == PlayerInterface) return remote_.PlayerProperties(remote_.State());
    known = false;
    return {};
}

QDBusMessage MprisObject::Get(const QDBusMessage& message) {
    QString interface = message.arguments().at(0).toString(), name = message.arguments().at(1).toString();
    bool known = false;
    QVariantMap properties = PropertiesOf(interface, known);
    if (!known) return message.createErrorReply(QDBusError::UnknownInterface, QStringLiteral("No interface ") + interface);
    auto found = properties.constFind(name);
    if (found == properties.constEnd())
        return message.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("No property ") + name);
    return message.createReply(QVariant::fromValue(QDBusVariant(*found)));
}

QDBusMessage MprisObject::GetAll(const QDBusMessage& message) {
    QString interface = message.arguments().at(0).toString();
    bool known = false;
    QVariantMap properties = PropertiesOf(interface, known);
    if (!known) return message.createErrorReply(QDBusError::UnknownInterface, QStringLiteral("No interface ") + interface);
    return message.createReply(properties);
}

// Of all properties only the two modes and the volume may be set.
QDBusMessage MprisObject::Set(const QDBusMessage& message) {
    QString interface = message.arguments().at(0).toString(), name = message.arguments().at(1).toString();
    QVariant value = message.arguments().at(2).value<QDBusVariant>().variant();
    bool known = false;
    QVariantMap properties = PropertiesOf(interface, known);
    if (!known) return message.createErrorReply(QDBusError::UnknownInterface, QStringLiteral("No interface ") + interface);
    if (!properties.contains(name))
        return message.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("No property ") + name);
    const MediaRequests& requests = remote_.Requests();
    if (interface == PlayerInterface && name == QLatin1String("LoopStatus")) {
        MediaLoop loop;
        if (value.typeId() != QMetaType::QString || !LoopFromName(value.toString(), loop))
            return message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("LoopStatus is None, Track or Playlist"));
        if (requests.setLoop) requests.setLoop(loop);
        return message.createReply();
    }
    if (interface == PlayerInterface && name == QLatin1String("Shuffle")) {
        if (value.typeId() != QMetaType::Bool)
            return message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("Shuffle is a boolean"));
        if (requests.setShuffle) requests.setShuffle(value.toBool());
        return message.createReply();
    }
    if (interface == PlayerInterface && name == QLatin1String("Volume") && remote_.State().canSetVolume) {
        if (value.typeId() != QMetaType::Double)
            return message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("Volume is a double"));
        if (requests.setVolume) requests.setVolume(value.toDouble());
        return message.createReply();
    }
    return message.createErrorReply(QDBusError::PropertyReadOnly, name + QStringLiteral(" cannot be set"));
}

// The reply goes out before what the request set in motion shows: a Quit
// answered first, then the window closes.
QDBusMessage MprisObject::Verb(const QDBusMessage& message, MediaVerb verb) {
    if (remote_.Requests().verb) remote_.Requests().verb(verb);
    return message.createReply();
}

QDBusMessage MprisObject::Seek(const QDBusMessage& message) {
    qlonglong offset = message.arguments().at(0).toLongLong();
    if (const auto& seek = remote_.Requests().seek) remote_.RunSeek([&] { seek(offset); });
    return message.createReply();
}

// A position for another track than the current one is stale: ignored.
QDBusMessage MprisObject::SetPosition(const QDBusMessage& message) {
    QString track = message.arguments().at(0).value<QDBusObjectPath>().path();
    qlonglong position = message.arguments().at(1).toLongLong();
    const MediaState& state = remote_.State();
    const auto& setPosition = remote_.Requests().setPosition;
    if (setPosition && state.hasTrack && track == remote_.TrackPath(state))
        remote_.RunSeek([&] { setPosition(state.trackKey, position); });
    return message.createReply();
}

QDBusMessage MprisObject::OpenUri(const QDBusMessage& message) {
    return message.createErrorReply(QDBusError::NotSupported, QStringLiteral("This player opens no URIs"));
}

}  // namespace platform::mpris
