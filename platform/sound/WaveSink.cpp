// The choice of sink for new wave output devices, and the null sink.
#include "platform/sound/WaveSink.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {

std::mutex g_factoryLock;
WaveSinkFactory g_factory;

// Consumes PCM at the pace it would play, so that buffers come back when they would have ended.
class CNullWaveSink : public CWaveSink {
public:
    BOOL Open(const SWavePcmFormat& format) override
    {
        m_bytesPerSecond = format.BytesPerSecond();
        return m_bytesPerSecond != 0;
    }

    BOOL Write(const BYTE*, size_t size) override
    {
        if (m_bytesPerSecond != 0)
            std::this_thread::sleep_for(
                std::chrono::microseconds(static_cast<long long>(size) * 1000000 / m_bytesPerSecond));
        return TRUE;
    }

    BOOL Close(BOOL) override { return TRUE; }

private:
    UINT m_bytesPerSecond = 0;
};

} // namespace

void SetWaveSinkFactory(WaveSinkFactory factory)
{
    std::lock_guard<std::mutex> guard(g_factoryLock);
    g_factory = std::move(factory);
}

std::unique_ptr<CWaveSink> CreateFactoryWaveSink()
{
    std::lock_guard<std::mutex> guard(g_factoryLock);
    return g_factory ? g_factory() : nullptr;
}

std::unique_ptr<CWaveSink> CreateNullWaveSink() { return std::make_unique<CNullWaveSink>(); }
