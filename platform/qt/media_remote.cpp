// The remote control as an MPRIS 2 media player on the D-Bus session bus:
// the object /org/mpris/MediaPlayer2 under the name
// org.mpris.MediaPlayer2.<name>, with the interfaces org.mpris.MediaPlayer2
// and org.mpris.MediaPlayer2.Player, their properties through
// org.freedesktop.DBus.Properties, and PropertiesChanged whenever one of
// them changes. The object answers every message itself (a virtual object),
// so a call with wrong arguments gets a D-Bus error reply and never reaches
// the program.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <unistd.h>

#include <cstdlib>

#include "platform/media_remote.h"
#include "platform/qt/internal.h"

namespace platform {
namespace {

const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString RootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString IntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");
const QString NoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// A published position that differs from where playing on would have taken
// it by more than this was moved: the desktop hears of a seek.
constexpr int64_t JumpUs = 1500000;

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
    <property name="Volume" type="d" access="read"/>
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

const char* PlaybackName(MediaPlayback playback) {
    switch (playback) {
    case MediaPlayback::Playing: return "Playing";
    case MediaPlayback::Paused: return "Paused";
    default: return "Stopped";
    }
}

const char* LoopName(MediaLoop loop) {
    switch (loop) {
    case MediaLoop::Track: return "Track";
    case MediaLoop::Playlist: return "Playlist";
    default: return "None";
    }
}

bool LoopFromName(const QString& name, MediaLoop& loop) {
    for (MediaLoop candidate : {MediaLoop::None, MediaLoop::Track, MediaLoop::Playlist}) {
        if (name == QLatin1String(LoopName(candidate))) {
            loop = candidate;
            return true;
        }
    }
    return false;
}

// Object paths take letters, digits and '_' in each element.
QString PathElement(const std::string& key) {
    QString element;
    for (char c : key) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        element += plain ? QChar(c) : QChar('_');
    }
    return element.isEmpty() ? QStringLiteral("_") : element;
}

class MprisObject;

class DBusMediaRemote : public MediaRemote {
public:
    DBusMediaRemote(QDBusConnection connection, const MediaIdentity& who, MediaRequests requests);
    ~DBusMediaRemote() override;
    bool Register();
    void Publish(const MediaState& state) override;

    // For the bus object.
    const MediaState& State() const { return state_; }
    const MediaIdentity& Who() const { return who_; }
    const MediaRequests& Requests() const { return requests_; }
    QString TrackPath(const MediaState& state) const;
    QVariantMap RootProperties() const;
    QVariantMap PlayerProperties(const MediaState& state) const;
    // Runs a seek or position request; the desktop then hears where it went.
    void RunSeek(const std::function<void()>& request);

private:
    void AnnounceChanges(const MediaState& before);
    void EmitChanged(const QString& interface, const QVariantMap& changed);
    void EmitSeeked();
    bool Jumped(const MediaState& before) const;

    QDBusConnection connection_;
    MediaIdentity who_;
    MediaRequests requests_;
    MediaState state_;
    QElapsedTimer sincePublish_;
    QString serviceName_;
    MprisObject* object_ = nullptr;
    bool seeking_ = false;
};

class MprisObject : public QDBusVirtualObject {
public:
    explicit MprisObject(DBusMediaRemote& remote) : remote_(remote) {}
    QString introspect(const QString&) const override { return QString::fromLatin1(Introspection); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    using Handler = QDBusMessage (MprisObject::*)(const QDBusMessage&);
    struct Method {
        const QString& interface;
        const char* name;
        const char* signature;
        Handler handler;
    };
    static const Method* FindMethod(const QDBusMessage& message, bool& interfaceKnown);

    QDBusMessage Introspect(const QDBusMessage& message);
    QDBusMessage Get(const QDBusMessage& message);
    QDBusMessage GetAll(const QDBusMessage& message);
    QDBusMessage Set(const QDBusMessage& message);
    QDBusMessage Verb(const QDBusMessage& message, MediaVerb verb);
    QDBusMessage Raise(const QDBusMessage& m) { return Verb(m, MediaVerb::Raise); }
    QDBusMessage Quit(const QDBusMessage& m) { return Verb(m, MediaVerb::Quit); }
    QDBusMessage Next(const QDBusMessage& m) { return Verb(m, MediaVerb::Next); }
    QDBusMessage Previous(const QDBusMessage& m) { return Verb(m, MediaVerb::Previous); }
    QDBusMessage Pause(const QDBusMessage& m) { return Verb(m, MediaVerb::Pause); }
    QDBusMessage PlayPause(const QDBusMessage& m) { return Verb(m, MediaVerb::PlayPause); }
    QDBusMessage Stop(const QDBusMessage& m) { return Verb(m, MediaVerb::Stop); }
    QDBusMessage Play(const QDBusMessage& m) { return Verb(m, MediaVerb::Play); }
    QDBusMessage Seek(const QDBusMessage& message);
    QDBusMessage SetPosition(const QDBusMessage& message);
    QDBusMessage OpenUri(const QDBusMessage& message);
    QVariantMap PropertiesOf(const QString& interface, bool& known) const;

    DBusMediaRemote& remote_;
};

// ---- The bus object: methods, properties, introspection ----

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

// Of all properties only the two modes may be set.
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

// ---- The remote: state, properties, announcements ----

DBusMediaRemote::DBusMediaRemote(QDBusConnection connection, const MediaIdentity& who, MediaRequests requests)
    : connection_(std::move(connection)), who_(who), requests_(std::move(requests)) {
    sincePublish_.start();
}

DBusMediaRemote::~DBusMediaRemote() {
    if (!object_) return;
    if (!serviceName_.isEmpty()) connection_.unregisterService(serviceName_);
    connection_.unregisterObject(ObjectPath);
    delete object_;
}

// The object first, so that a client that sees the name finds it. A second
// instance of the player takes the name with its process number, as the
// desktop's convention for players running twice has it.
bool DBusMediaRemote::Register() {
    object_ = new MprisObject(*this);
    if (!connection_.registerVirtualObject(ObjectPath, object_, QDBusConnection::SingleNode)) return false;
    QString base = RootInterface + QLatin1Char('.') + PathElement(who_.name);
    for (QString name : {base, base + QStringLiteral(".instance") + QString::number(::getpid())}) {
        if (connection_.registerService(name)) {
            serviceName_ = name;
            return true;
        }
    }
    return false;
}

QString DBusMediaRemote::TrackPath(const MediaState& state) const {
    if (!state.hasTrack) return NoTrack;
    return QStringLiteral("/org/%1/track/%2").arg(PathElement(who_.name), PathElement(state.trackKey));
}

QVariantMap DBusMediaRemote::RootProperties() const {
    return {
        {QStringLiteral("CanQuit"), true},
        {QStringLiteral("CanRaise"), true},
        {QStringLiteral("HasTrackList"), false},
        {QStringLiteral("Identity"), detail::ToQt(who_.identity)},
        {QStringLiteral("DesktopEntry"), detail::ToQt(who_.desktopEntry)},
        {QStringLiteral("SupportedUriSchemes"), QStringList{}},
        {QStringLiteral("SupportedMimeTypes"), QStringList{}},
    };
}

QVariantMap DBusMediaRemote::PlayerProperties(const MediaState& state) const {
    QVariantMap metadata{{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(TrackPath(state)))}};
    if (state.hasTrack) {
        metadata.insert(QStringLiteral("xesam:trackNumber"), state.trackNumber);
        if (state.lengthUs > 0) metadata.insert(QStringLiteral("mpris:length"), qlonglong(state.lengthUs));
        if (!state.title.empty()) metadata.insert(QStringLiteral("xesam:title"), detail::ToQt(state.title));
        if (!state.album.empty()) metadata.insert(QStringLiteral("xesam:album"), detail::ToQt(state.album));
        if (!state.artist.empty()) metadata.insert(QStringLiteral("xesam:artist"), QStringList{detail::ToQt(state.artist)});
    }
    return {
        {QStringLiteral("PlaybackStatus"), QLatin1String(PlaybackName(state.playback))},
        {QStringLiteral("LoopStatus"), QLatin1String(LoopName(state.loop))},
        {QStringLiteral("Rate"), 1.0},
        {QStringLiteral("Shuffle"), state.shuffle},
        {QStringLiteral("Metadata"), metadata},
        {QStringLiteral("Volume"), 1.0},
        {QStringLiteral("Position"), qlonglong(state.positionUs)},
        {QStringLiteral("MinimumRate"), 1.0},
        {QStringLiteral("MaximumRate"), 1.0},
        {QStringLiteral("CanGoNext"), state.canGoNext},
        {QStringLiteral("CanGoPrevious"), state.canGoPrevious},
        {QStringLiteral("CanPlay"), state.canPlay},
        {QStringLiteral("CanPause"), state.canPause},
        {QStringLiteral("CanSeek"), state.canSeek},
        {QStringLiteral("CanControl"), true},
    };
}

// Most publishes only move the position on: then no property is compared.
void DBusMediaRemote::Publish(const MediaState& state) {
    MediaState before = state_;
    state_ = state;
    int64_t positionBefore = before.positionUs;
    before.positionUs = state.positionUs;
    if (!(before == state)) AnnounceChanges(before);
    before.positionUs = positionBefore;
    if (!seeking_ && Jumped(before)) EmitSeeked();
    sincePublish_.restart();
}

void DBusMediaRemote::RunSeek(const std::function<void()>& request) {
    seeking_ = true;
    request();
    seeking_ = false;
    EmitSeeked();
}

// Whether the position moved other than by playing on in the same item.
bool DBusMediaRemote::Jumped(const MediaState& before) const {
    if (!before.hasTrack || !state_.hasTrack || before.trackKey != state_.trackKey) return false;
    if (state_.playback == MediaPlayback::Stopped) return false;
    int64_t expected = before.positionUs;
    if (before.playback == MediaPlayback::Playing) expected += sincePublish_.elapsed() * 1000;
    return std::llabs(state_.positionUs - expected) > JumpUs;
}

void DBusMediaRemote::AnnounceChanges(const MediaState& before) {
    QVariantMap old = PlayerProperties(before), now = PlayerProperties(state_), changed;
    for (auto it = now.constBegin(); it != now.constEnd(); ++it)
        if (it.key() != QLatin1String("Position") && old.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    if (!changed.isEmpty()) EmitChanged(PlayerInterface, changed);
}

void DBusMediaRemote::EmitChanged(const QString& interface, const QVariantMap& changed) {
    QDBusMessage signal = QDBusMessage::createSignal(ObjectPath, PropertiesInterface, QStringLiteral("PropertiesChanged"));
    signal << interface << changed << QStringList{};
    connection_.send(signal);
}

void DBusMediaRemote::EmitSeeked() {
    QDBusMessage signal = QDBusMessage::createSignal(ObjectPath, PlayerInterface, QStringLiteral("Seeked"));
    signal << qlonglong(state_.positionUs);
    connection_.send(signal);
}

}  // namespace

std::unique_ptr<MediaRemote> ConnectMediaRemote(const MediaIdentity& who, MediaRequests requests) {
    if (detail::UnderHarness()) return nullptr;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return nullptr;
    auto remote = std::make_unique<DBusMediaRemote>(bus, who, std::move(requests));
    if (!remote->Register()) return nullptr;
    return remote;
}

}  // namespace platform
