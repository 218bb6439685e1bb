#pragma once
// A certificate authority made for one test: an authority key and certificate, and a server
// key with a certificate for 127.0.0.1 / localhost signed by it. A second authority made the
// same way signs a server the first one does not vouch for. Made with the openssl program in a
// folder of the caller's (a test's temporary folder).
#include <cstdlib>
#include <filesystem>
#include <string>

struct TestCa {
    std::string sCaFile;   // the authority's certificate (PEM): what a client trusts
    std::string sCertFile; // the server's certificate (PEM), signed by the authority
    std::string sKeyFile;  // the server's private key (PEM)
    bool bOk = false;

    // Makes the authority and the server certificate under sFolder (created when missing).
    // iServerDays: how long the server certificate lasts; -1 gives one that expired yesterday.
    static TestCa Make(const std::string& sFolder, const std::string& sName = "qor-test", int iServerDays = 2)
    {
        std::filesystem::create_directories(sFolder);
        TestCa ca;
        const std::string sBase = sFolder + "/" + sName;
        ca.sCaFile = sBase + "-ca.pem";
        ca.sCertFile = sBase + "-server.pem";
        ca.sKeyFile = sBase + "-server.key";
        const std::string sCaKey = sBase + "-ca.key", sCsr = sBase + "-server.csr", sExt = sBase + "-server.ext";
        const std::string sQuiet = " >/dev/null 2>&1";
        const std::string sExtText =
            "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
        std::FILE* pExt = std::fopen(sExt.c_str(), "w");
        if (!pExt)
            return ca;
        std::fputs(sExtText.c_str(), pExt);
        std::fclose(pExt);
        const std::string asSteps[] = {
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" + sName + "-ca -keyout " + sCaKey +
                " -out " + ca.sCaFile,
            "openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + ca.sKeyFile + " -out " + sCsr,
            "openssl x509 -req -in " + sCsr + " -CA " + ca.sCaFile + " -CAkey " + sCaKey +
                " -CAcreateserial -days " + std::to_string(iServerDays) + " -extfile " + sExt + " -out " + ca.sCertFile,
        };
        for (const std::string& sStep : asSteps)
            if (std::system((sStep + sQuiet).c_str()) != 0)
                return ca;
        ca.bOk = true;
        return ca;
    }
};
