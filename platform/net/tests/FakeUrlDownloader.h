// A downloader for tests: serves canned responses by address and records what its callers did.
// Install it with CScopedUrlDownloader.
#pragma once

#include "platform/Handle.h"
#include "platform/net/UrlDownloader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct SFakeUrlResponse {
    std::optional<ULONGLONG> contentLength;
    std::string body;
    // After the body, the read fails instead of reporting its end.
    bool failAfterBody = false;
};

class CFakeUrlDownloader : public IUrlDownloader {
public:
    void Serve(const std::string& url, SFakeUrlResponse response)
    {
        std::lock_guard lock(m_mutex);
        m_responses[url] = std::move(response);
    }

    // An address that is not served fails to open.
    std::unique_ptr<IUrlDownload> Open(const char* url, CUrlAbort* = nullptr) override
    {
        std::lock_guard lock(m_mutex);
        auto found = m_responses.find(url ? url : "");
        if (found == m_responses.end()) {
            SetLastError(ERROR_INTERNET_NAME_NOT_RESOLVED);
            return nullptr;
        }
        ++m_open;
        return std::make_unique<CDownload>(*this, found->second);
    }

    // The buffer sizes the reads asked for, in order, over all downloads.
    std::vector<DWORD> ReadSizes() const
    {
        std::lock_guard lock(m_mutex);
        return m_readSizes;
    }

    // Downloads opened and not yet closed.
    int OpenDownloads() const
    {
        std::lock_guard lock(m_mutex);
        return m_open;
    }

private:
    class CDownload final : public IUrlDownload {
    public:
        CDownload(CFakeUrlDownloader& owner, SFakeUrlResponse response)
            : m_owner(owner),
              m_response(std::move(response))
        {}
        ~CDownload() override
        {
            std::lock_guard lock(m_owner.m_mutex);
            --m_owner.m_open;
        }

        BOOL QueryContentLength(ULONGLONG* length) override
        {
            if (!m_response.contentLength)
                return FALSE;
            *length = *m_response.contentLength;
            return TRUE;
        }

        BOOL Read(void* buffer, DWORD size, DWORD* read) override
        {
            {
                std::lock_guard lock(m_owner.m_mutex);
                m_owner.m_readSizes.push_back(size);
            }
            size_t count = std::min<size_t>(size, m_response.body.size() - m_position);
            std::memcpy(buffer, m_response.body.data() + m_position, count);
            m_position += count;
            *read = static_cast<DWORD>(count);
            if (count == 0 && m_response.failAfterBody) {
                SetLastError(ERROR_INTERNET_CONNECTION_ABORTED);
                return FALSE;
            }
            return TRUE;
        }

    private:
        CFakeUrlDownloader& m_owner;
        SFakeUrlResponse m_response;
        size_t m_position = 0;
    };

    mutable std::mutex m_mutex;
    std::map<std::string, SFakeUrlResponse> m_responses;
    std::vector<DWORD> m_readSizes;
    int m_open = 0;
};
